/*
 * Builds a menu whose four rows open one shared viewer. Each row is bound to its own property, set
 * to a different group path, and that is how the viewer learns what to list.
 */
#include "frontpanel/screens/ScreenEdidView.h"

#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenEdidViewer.h"
#include "frontpanel/widgets/DataLine.h"

ScreenEdidView::ScreenEdidView(QWidget* parent) : ScreenData(parent)
{
    const std::array<std::pair<const char*, const char*>, 4> rows{{
        {"Factory EDIDs", "/F"},
        {"Last Attached EDIDs", "/D"},
        {"User EDIDs", "/U"},
        {"Emulated EDIDs", "/E"},
    }};
    for (size_t i = 0; i < rows.size(); ++i) {
        // A copy for each row, so giving one its group leaves the others and propEdidNode
        // unchanged.
        groups_[i] = propEdidNode;
        // The pointer is read here, so the viewer must exist before this screen is built.
        DataLine* row = addRow(QString::fromLatin1(rows[i].first), screenEdidViewer);
        row->boundProperty = &groups_[i];
        // Index 1: an instance given to this screen leaves the groups alone.
        row->setInstance(QString::fromLatin1(rows[i].second), 1);
    }
    showBackItem();
}
