#include "frontpanel/screens/ScreenHealth.h"

#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenBoardsHealth.h"
#include "frontpanel/screens/ScreenPowerCombinerHealth.h"

ScreenHealth::ScreenHealth(QWidget* parent)
    : ScreenBasicHealth(parent),
      motherboard_(new ScreenBasicHealth(parent)),
      controlPanel_(new ScreenBasicHealth(parent)),
      powerCombiner_(new ScreenPowerCombinerHealth(parent)),
      ioBoards_(new ScreenBoardsHealth(parent))
{
    addPropertyRow(QStringLiteral("Uptime"), &propUptime, nullptr);
    addSubmenu(QStringLiteral("Motherboard"), motherboard_);
    addSubmenu(QStringLiteral("Control Panel"), controlPanel_);
    addSubmenu(QStringLiteral("Power Combiner"), powerCombiner_);
    addSubmenu(QStringLiteral("IO Boards"), ioBoards_);
}

ScreenHealth::~ScreenHealth()
{
    closeAllNodes();
    clearEntries();
    delete motherboard_;
    delete controlPanel_;
    delete powerCombiner_;
    delete ioBoards_;
}

void ScreenHealth::connectionStateChanged(bool connected)
{
    if (connected) {
        motherboard_->addHealthNode(QStringLiteral("/HEALTH/HSMB"));
        controlPanel_->addHealthNode(QStringLiteral("/HEALTH/CECU"));
    }
}
