#pragma once

#include "frontpanel/screens/ScreenData.h"

class DataLine;
class ScreenWarning;

// The address in use, the DHCP switch and the three static values. The
// static rows are hidden while DHCP is on. Save applies what the daemon
// already holds (each editor wrote its own value), unless the static
// gateway lies outside the static subnet.
class ScreenNetwork : public ScreenData
{
    Q_OBJECT

public:
    static constexpr const char* kSubnetWarning = "Not on the same subnet!";

    explicit ScreenNetwork(QWidget* parent = nullptr);

    void valueReceived(const QString& path, const QString& value) override;

    // Whether a shown DHCP text means DHCP is on.
    static bool isDhcpOn(const QString& text);
    // The dotted IPv4 address as a number; 0 for anything else.
    static quint32 addressOf(const QString& text);

private slots:
    void savePressed() override;

private:
    static QString shownText(const DataLine* row);
    void showStaticRows(bool shown);

    ScreenWarning* warning_;
    DataLine* staticIpRow_ = nullptr;
    DataLine* staticSubnetRow_ = nullptr;
    DataLine* staticGatewayRow_ = nullptr;
    DataLine* dhcpRow_ = nullptr;
};
