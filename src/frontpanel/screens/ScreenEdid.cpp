/*
 * Fills a three-row menu, creating the viewer with this screen's own parent but linking the other
 * two rows to existing screen objects.
 */
#include "frontpanel/screens/ScreenEdid.h"

#include "frontpanel/screens/ScreenEdidSaver.h"
#include "frontpanel/screens/ScreenEdidSwitcher.h"
#include "frontpanel/screens/ScreenEdidView.h"

ScreenEdid::ScreenEdid(QWidget* parent) : ScreenData(parent)
{
    addRow(QStringLiteral("View"), new ScreenEdidView(parent));
    addRow(QStringLiteral("Switch"), screenEdidSwitcher);
    addRow(QStringLiteral("Save"), screenEdidSaver);
    showBackItem();
}
