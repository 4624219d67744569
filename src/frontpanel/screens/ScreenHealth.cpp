/*
 * Builds the top health menu and fits its rows to the frame. The constructor adds all rows, and
 * frameIdentified later removes or restores the three chassis rows when the identified variant
 * calls for it. A new connection gives the motherboard and control panel screens their health
 * nodes.
 */
#include "frontpanel/screens/ScreenHealth.h"

#include "frontpanel/panel/VariantManager.h"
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
    addChassisRows();
    addSubmenu(QStringLiteral("IO Boards"), ioBoards_);
    connect(VariantManager::instance(), &VariantManager::variantIdentified, this,
            &ScreenHealth::frameIdentified);
}

void ScreenHealth::addChassisRows()
{
    addSubmenu(QString::fromLatin1(kMotherboard), motherboard_);
    addSubmenu(QString::fromLatin1(kControlPanel), controlPanel_);
    addSubmenu(QString::fromLatin1(kPowerCombiner), powerCombiner_);
}

void ScreenHealth::frameIdentified()
{
    const FrameVariant* frame = VariantManager::instance()->variant();
    // The three chassis rows come and go together, so the motherboard row stands for all of them.
    // Comparing it with the variant makes a repeated identification do nothing, instead of adding
    // the rows twice.
    const bool shown = submenu(QString::fromLatin1(kMotherboard)) != nullptr;
    if (frame == nullptr || frame->chassisHealth == shown) {
        return;
    }
    if (!frame->chassisHealth) {
        // A frame without them: no row opens a screen of nothing.
        for (const char* caption : {kMotherboard, kControlPanel, kPowerCombiner}) {
            removeSubmenu(QString::fromLatin1(caption));
        }
        return;
    }
    // Back in their places, after the uptime.
    addChassisRows();
    // The new rows were appended after IO Boards. With five rows, index 1 takes row 2
    // (motherboard) to place 1, index 2 takes row 3 to place 2 and index 3 takes row 4 to place 3,
    // which leaves IO Boards last.
    for (int index = 1; index <= 3; ++index) {
        moveRow(rows().at(rows().size() - 4 + index), index);
    }
}

ScreenHealth::~ScreenHealth()
{
    // The rows go first, while the screens they open still exist. Those screens are children of
    // this screen's parent, not of this screen, so they are deleted by hand.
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
