/*
 * Shows the network settings and applies them on Save. Each value that arrives goes to its row,
 * and the DHCP value also hides or shows the static rows. Save works from the texts on screen: it
 * parses them, compares the networks and then either warns or calls the daemon.
 */
#include "frontpanel/screens/ScreenNetwork.h"

#include "frontpanel/protocol/MethodPaths.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenChoose.h"
#include "frontpanel/screens/ScreenSetIp.h"
#include "frontpanel/screens/ScreenWarning.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QHostAddress>
#include <QStringList>

ScreenNetwork::ScreenNetwork(QWidget* parent)
    : ScreenData(parent), warning_(new ScreenWarning(parent, false, true))
{
    addPropertyRow(QStringLiteral("IP"), &propIpAddress, nullptr);
    addPropertyRow(QStringLiteral("Subnet"), &propNetworkMask, nullptr);
    addPropertyRow(QStringLiteral("Gateway"), &propGatewayAddress, nullptr);
    dhcpRow_ = addPropertyRow(QStringLiteral("DHCP"), &propDhcpEnabled, screenChoose);
    staticIpRow_ = addPropertyRow(QStringLiteral("Static IP"), &propStaticIpAddress, screenSetIp);
    staticSubnetRow_ =
        addPropertyRow(QStringLiteral("Static Subnet"), &propStaticNetworkMask, screenSetIp);
    staticGatewayRow_ =
        addPropertyRow(QStringLiteral("Static Gateway"), &propStaticGatewayAddress, screenSetIp);
    showSaveItem();
    showBackItem();
}

bool ScreenNetwork::isDhcpOn(const QString& text)
{
    // Case does not matter, so "Enabled" is on. Any other text, including an empty one, counts as
    // off.
    static const QStringList onTexts = {QStringLiteral("true"), QStringLiteral("yes"),
                                        QStringLiteral("enable"), QStringLiteral("enabled"),
                                        QStringLiteral("on")};
    return onTexts.contains(text.toLower());
}

quint32 ScreenNetwork::addressOf(const QString& text)
{
    QHostAddress address;
    // Only the four dotted numbers: QHostAddress also takes "10" or "1.2".
    if (text.count(QLatin1Char('.')) != 3 || !address.setAddress(text) ||
        address.protocol() != QAbstractSocket::IPv4Protocol) {
        return 0;
    }
    return address.toIPv4Address();
}

QString ScreenNetwork::shownText(const DataLine* row)
{
    // A row without value widgets, or whose first one is not a StyledLabel, reads as empty text,
    // which then means DHCP off or address 0.
    if (row->valueWidgets.isEmpty()) {
        return QString();
    }
    const auto* label = qobject_cast<const StyledLabel*>(row->valueWidgets.first());
    return label != nullptr ? label->text() : QString();
}

void ScreenNetwork::showStaticRows(bool shown)
{
    for (DataLine* row : {staticIpRow_, staticSubnetRow_, staticGatewayRow_}) {
        if (shown) {
            cursor_.showCollection(row->collection, false);
        } else {
            cursor_.hideCollection(row->collection);
        }
    }
}

void ScreenNetwork::valueReceived(const QString& path, const QString& value)
{
    // The base class has to run first, because the DHCP state is read back from the row's label
    // and not from the value passed in.
    ScreenData::valueReceived(path, value);
    if (path == propDhcpEnabled.readPath()) {
        showStaticRows(!isDhcpOn(shownText(dhcpRow_)));
    }
}

void ScreenNetwork::savePressed()
{
    const quint32 ip = addressOf(shownText(staticIpRow_));
    const quint32 mask = addressOf(shownText(staticSubnetRow_));
    const quint32 gateway = addressOf(shownText(staticGatewayRow_));
    if (!isDhcpOn(shownText(dhcpRow_)) && ((ip ^ gateway) & mask) != 0) {
        warning_->setText(QString::fromLatin1(kSubnetWarning));
        // This screen is not hidden in this case, so the user can correct the values after the
        // warning.
        warning_->showMe();
    } else {
        call(QString::fromLatin1(kNetworkApplySettingsPath), QString());
        hideMe();
    }
    // The daemon has no such node and refuses it; the answer is not read.
    call(QString::fromLatin1(kNetworkSecurityApplySettingsPath), QString());
}
