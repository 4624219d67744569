/*
 * Fills one wheel with ids that start with D and the other with ids that start with U, then asks
 * the daemon to copy the first choice to the second. Activation requests both groups, and each
 * node that comes back is sorted by the first letter of its id.
 */
#include "frontpanel/screens/ScreenEdidSaver.h"

#include "frontpanel/widgets/ItemWheelListLabel.h"

ScreenEdidSaver* screenEdidSaver = nullptr;

ScreenEdidSaver::ScreenEdidSaver(QWidget* parent)
    : ScreenEdidBase(parent, true, QStringLiteral("Save"))
{}

void ScreenEdidSaver::setActive(bool active)
{
    ScreenEdidBase::setActive(active);
    if (active) {
        restart();
        get(QStringLiteral("/EDID/U"));
        get(QStringLiteral("/EDID/D"));
    }
}

void ScreenEdidSaver::nodeReceived(const QString& path)
{
    const QString id = idOf(path);
    if (id.startsWith(QLatin1Char('D'))) {
        nameWheel()->addOption(id);
        if (selectedEdid().isEmpty()) {
            chooseEdid(path);
        }
    } else if (id.startsWith(QLatin1Char('U'))) {
        destinationWheel()->addOption(id);
    }
}

void ScreenEdidSaver::savePressed()
{
    // The source comes first: D1 on the name wheel and U2 on the destination wheel send "D1:U2".
    callAndClose("/EDID:copy", nameWheel()->text() + QLatin1Char(':') + destinationWheel()->text());
}
