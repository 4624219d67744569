/*
 * Assembles the main menu, giving every sub-menu the same parent as the menu itself. ScreenPreset
 * reads the two global preset lists in its constructor, so they must be set before this one runs.
 */
#include "frontpanel/screens/ScreenRoot.h"

#include "frontpanel/screens/ScreenEdid.h"
#include "frontpanel/screens/ScreenHealth.h"
#include "frontpanel/screens/ScreenPortLayer.h"
#include "frontpanel/screens/ScreenPreset.h"
#include "frontpanel/screens/ScreenSystemSettings.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/StatusLabel.h"

ScreenRoot::ScreenRoot(QWidget* parent) : ScreenData(parent)
{
    setNotClosable();
    // Each sub-menu is built right before its entry, in menu order.
    addRow(QStringLiteral("System Settings"), new ScreenSystemSettings(parent));
    addRow(QStringLiteral("Input Ports"), new ScreenPortLayer(parent, true));
    addRow(QStringLiteral("Output Ports"), new ScreenPortLayer(parent, false));
    addRow(QStringLiteral("EDID"), new ScreenEdid(parent));
    addRow(QStringLiteral("Presets"), new ScreenPreset(parent));
    // Kept in a variable because the row needs both the screen it opens and the status label that
    // screen creates.
    auto* health = new ScreenHealth(parent);
    DataLine* healthRow = addRow(QStringLiteral("Health"), health);
    // The overall health state beside the caption.
    healthRow->addWidget(health->createStatusLabel());
}
