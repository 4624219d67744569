/*
 * Lists the nodes of a single group on a wheel and selects the one the wheel shows. bindProperty
 * has to name the group before activation, which requests it.
 */
#include "frontpanel/screens/ScreenEdidViewer.h"

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/widgets/ItemWheelListLabel.h"

ScreenEdidViewer* screenEdidViewer = nullptr;

ScreenEdidViewer::ScreenEdidViewer(QWidget* parent) : ScreenEdidBase(parent, false, QString()) {}

void ScreenEdidViewer::bindProperty(Bx3Property* property)
{
    if (property != nullptr) {
        // Keeps what stands before the first dot. A null property leaves the previous group in
        // place.
        group_ = property->readPath().section(QLatin1Char('.'), 0, 0);
    }
}

void ScreenEdidViewer::setActive(bool active)
{
    ScreenEdidBase::setActive(active);
    if (active) {
        restart();
        get(group_);
    }
}

void ScreenEdidViewer::nodeReceived(const QString& path)
{
    nameWheel()->addOption(idOf(path));
    if (selectedEdid().isEmpty()) {
        chooseEdid(path);
    }
}

void ScreenEdidViewer::scrolled()
{
    // Group /EDID/F and wheel text F1 give /EDID/F/F1.
    chooseEdid(group_ + QLatin1Char('/') + nameWheel()->text());
}
