#pragma once

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/protocol/Bx3Sink.h"
#include "frontpanel/widgets/MyWidget.h"

#include <QString>
#include <QTimer>

#include <cstdint>

class QTimerEvent;
class ScreenFail;
class ScreenReconnecting;
class ScreenRoot;
class ScreenWarning;
class StyledLabel;

// The LCD's one top-level window, 320x240 and frameless: the parent of the
// shared screens, the overlays the system puts over whatever is shown
// (reconnecting, boot failure, locked panel, board upgrade), the toast of
// LCD messages and the main menu. Overlays are ordinary screens on the
// stack; the toast is drawn above all of them.
class Pool : public MyWidget, public Bx3Sink
{
    Q_OBJECT

public:
    static constexpr int kLockedWarningMs = 3000;
    static constexpr int kToastMs = 3000;
    static constexpr int kAddressRefreshMs = 10000;
    static constexpr const char* kNoAddressText = "Plz connect ethernet cable...";

    // Created on first use; destroyed before the application object goes.
    static Pool* instance();
    // Deletes the instance and every screen it made (tests start afresh).
    static void destroyInstance();

    ~Pool() override;

    // Once, after the managers and the panel logic exist.
    void createScreens();

    // The boot-failure text for the device's IPv4 address ("" for none).
    static QString addressHintFor(const QString& address);
    // The hint for the last up and running IPv4 interface of the
    // program's own network namespace, other than loopback.
    static QString deviceAddressText();

    ScreenRoot* rootMenu() const { return root_; }
    ScreenReconnecting* reconnectingScreen() const { return reconnectingScreen_; }
    ScreenFail* failScreen() const { return failScreen_; }
    ScreenWarning* lockedWarning() const { return lockedWarning_; }
    ScreenWarning* upgradingScreen() const { return upgradingScreen_; }
    StyledLabel* toast() const { return toast_; }

    void propertyChanged(const QString& path, const QString& value) override;

public slots:
    void connectionStateChanged(bool connected);
    void lockedWarningAction();
    void preselectAction(const QString& param);
    void upgradeStateChanged(bool upgrading, uint8_t progress);
    void factoryDefaultButtonPushed();
    void loadPresetButtonPushed();
    void loadPresetNumberButtonPushed(int button);
    void loadPresetTakePressed(int buttonNum);
    void loadPresetLeaveMode();
    void loadPresetTimeout();
    void savePresetButtonPushed();
    void savePresetNumberButtonPushed(int button);
    void savePresetTakePressed(int buttonNum);
    void savePresetLeaveMode();
    void savePresetTimeout();
    void timer30sElapsed();

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void menuEntriesReady();

private:
    Pool();
    void createSharedScreens();
    void createToast();
    void popLoadPresetScreens();

    ScreenWarning* lockedWarning_ = nullptr;
    QTimer lockedTimer_;
    ScreenWarning* upgradingScreen_ = nullptr;
    Bx3Property messageProperty_;
    StyledLabel* toast_ = nullptr;
    QTimer toastTimer_;
    ScreenReconnecting* reconnectingScreen_ = nullptr;
    ScreenFail* failScreen_ = nullptr;
    bool loadPresetPending_ = false;
    bool savePresetPending_ = false;
    int addressRefreshTimer_ = 0;
    ScreenRoot* root_ = nullptr;
    StyledLabel* startingLabel_ = nullptr;
};
