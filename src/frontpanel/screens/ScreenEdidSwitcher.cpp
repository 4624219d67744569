/*
 * Offers F, U and D ids as sources and E ids, plus "All", as destinations, and sends the chosen
 * pair to the daemon. Activation requests the four groups, nodeReceived sorts each answer by the
 * first letter of its id, and Save picks the daemon method from the destination text.
 */
#include "frontpanel/screens/ScreenEdidSwitcher.h"

#include "frontpanel/widgets/ItemWheelListLabel.h"

namespace {

const QString kAll = QStringLiteral("All");

}  // namespace

ScreenEdidSwitcher* screenEdidSwitcher = nullptr;

ScreenEdidSwitcher::ScreenEdidSwitcher(QWidget* parent)
    : ScreenEdidBase(parent, true, QStringLiteral("Switch"))
{}

void ScreenEdidSwitcher::setActive(bool active)
{
    ScreenEdidBase::setActive(active);
    if (active) {
        restart();
        // The answers come in this order: factory ids first, the first of
        // them shown.
        for (const char* group : {"/F", "/U", "/D", "/E"}) {
            get(QStringLiteral("/EDID") + QLatin1String(group));
        }
    }
}

void ScreenEdidSwitcher::nodeReceived(const QString& path)
{
    const QString id = idOf(path);
    const QChar group = id.isEmpty() ? QChar() : id.at(0);
    if (group == QLatin1Char('F') || group == QLatin1Char('D') || group == QLatin1Char('U')) {
        nameWheel()->addOption(id);
        if (selectedEdid().isEmpty()) {
            chooseEdid(path);
        }
    } else if (group == QLatin1Char('E')) {
        // "All" goes in once, together with the first E id, so it is never offered without a real
        // destination. Later ids are placed with "All" as the reference option.
        if (destinationWheel()->count() == 0) {
            destinationWheel()->addOption(id);
            destinationWheel()->addOption(kAll);
        } else {
            destinationWheel()->insertOption(kAll, id);
        }
    }
}

void ScreenEdidSwitcher::savePressed()
{
    const QString source = nameWheel()->text();
    const QString destination = destinationWheel()->text();
    // Source F1 with "All" calls switchAll with "F1"; with E2 it calls switch with "F1:E2".
    if (destination == kAll) {
        callAndClose("/EDID:switchAll", source);
    } else {
        callAndClose("/EDID:switch", source + QLatin1Char(':') + destination);
    }
}
