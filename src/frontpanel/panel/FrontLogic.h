#pragma once

#include "frontpanel/panel/PanelEvent.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

class ControlPanelHandler;
class FrontLayout;

// The behaviour of the button panels: collects a source and its
// destinations and switches them on TAKE (or, in autotake mode, switches the
// selected destination at the touch of a source), edits destination locks,
// toggles the panel lock and the autotake mode by holding a button, steps
// the preset screens, drives every LED and shows an upgrade's progress. It
// knows ports only by number; the layout knows the keys and LEDs. Requests
// to the daemon go out as signals and take effect only when the daemon
// reports the new state back through the status slots.
class FrontLogic : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPorts = 48;
    using Panels = std::array<ControlPanelHandler*, 3>;

    // The internal events, by the timer that raises them.
    enum InternalEvent {
        kIdleTimeout = 0,
        kTakeFlashEnd = 1,
        kControlLockHeld = 2,
        kTakeHeld = 3,
        kLockFlashEnd = 4,
    };

    explicit FrontLogic(const Panels& panels, QObject* parent = nullptr);
    ~FrontLogic() override;

    // The layout of a frame type: 2 to 6, anything else the 8-port frame.
    void createLayout(int frameType);
    // The frame identified: its layout (made anew only for another frame
    // type) and how many of the layout's sources and destinations it has. A
    // button of a port beyond them is no port button: it selects nothing
    // and its LED stays dark. A change of the ports leaves the panel idle.
    void serveFrame(int frameType, int sources, int destinations);
    // A panel key from the lock filter.
    void buttonEvent(int key, bool pressed);

    // Shorter periods for tests: idle, the TAKE and lock flashes, the holds.
    void setPeriods(int idleMs, int flashMs, int holdMs);

signals:
    void connectCrosspoint(const QString& params);
    void lockDestination(const QString& params);
    void unlockDestination(const QString& params);
    void preselectAction(const QString& params);
    void controlLockStatusChanged(bool locked);
    void autotakeModeChanged(bool autotake);
    void loadPresetButtonPushed();
    void savePresetButtonPushed();
    void loadPresetNumberButtonPushed(int number);
    void savePresetNumberButtonPushed(int number);
    void presetSave(int presetNum);
    void presetLoad(int presetNum);
    void loadPresetLeaveMode();
    void savePresetLeaveMode();
    void loadPresetTimeout();
    void savePresetTimeout();

public slots:
    void crosspointStatusChanged(const QString& params);
    void destinationPortStatusChanged(const QString& params);
    void connectionStatusChanged(bool connected);
    void operationStateChanged(bool standby);
    void upgradeStateChanged(bool upgrading, uint8_t progress);
    void onControlLockStatusChange(bool locked);
    void onAutotakeModeChange(bool autotake);
    void loadPresetMenuShowChange(bool isShown);
    void savePresetMenuShowChange(bool isShown);

private slots:
    void idleTimeoutHandler();
    void takeBlinkTimeoutHandler();
    void lockTimeoutHandler();
    void autotakeTimeoutHandler();
    void lockBlinkTimeoutHandler();

private:
    enum State { kIdle = 0, kSourceSelected = 1, kDestinationSelected = 2, kLockEdit = 3 };
    using PortBytes = std::array<uint8_t, kMaxPorts>;

    void handleEvent(const PanelEvent& event);
    // A pressed button of a source (destination) the frame has.
    bool isSourceKey(const PanelEvent& event) const;
    bool isDestinationKey(const PanelEvent& event) const;
    void dispatchNormal(const PanelEvent& event);
    void dispatchIdle(const PanelEvent& event);
    void dispatchSourceSelected(const PanelEvent& event);
    void dispatchDestinationSelected(const PanelEvent& event);
    void dispatchLockEdit(const PanelEvent& event);
    void dispatchAutotake(const PanelEvent& event);

    void goIdle();
    void selectSource(int n);
    void showDestination(int d);
    void selectDestination(int d);
    void toggleDestination(int d);
    void preselectAll();
    // Switches what the operator changed since the source was chosen; a
    // disconnect removes the chosen source only.
    void take(int source);
    void enterLockEdit();
    void togglePendingLock(int d);
    void applyLocks();
    void leavePresetModes();
    void announcePresetNumber(int n);
    void requestPresetLoad(int n);
    void requestPresetSave(int n);
    void flashTake();
    bool handlePresetButtons(const PanelEvent& event);
    void enterAutotake();
    void restoreAfterStandbyOrUpgrade();
    bool presetModeOn() const { return loadPresetMode_ || savePresetMode_; }
    void emitPresetTimeouts();

    // Entry d - 1 belongs to destination d.
    static uint8_t& entry(PortBytes& bytes, int d) { return bytes[static_cast<size_t>(d - 1)]; }
    // The destinations a lock TAKE sets to the value (1 lock, 0 unlock).
    QString lockList(uint8_t value) const;

    bool controlLocked_ = false;
    bool autotake_ = false;
    bool upgradeShown_ = false;
    int state_ = kIdle;
    QTimer idleTimer_;
    QTimer takeBlinkTimer_;
    QTimer lockTimer_;
    QTimer autotakeTimer_;
    QTimer lockBlinkTimer_;
    Panels panels_;
    std::unique_ptr<FrontLayout> layout_;
    // The frame type of the layout; none before createLayout.
    int layoutType_ = -1;
    int destinationCount_ = 0;
    int sourceCount_ = 0;
    PortBytes locked_{};
    PortBytes pendingLock_{};
    // Per destination, the lock state when the lock edit began, as the LEDs
    // show it: a lock TAKE locks or unlocks only what the operator toggled
    // since, each against the state of that moment, so a lock another
    // controller changed meanwhile stays.
    PortBytes shownLock_{};
    PortBytes currentSource_{};
    PortBytes pendingSource_{};
    // Per destination, the source that fed it when the source was chosen, as
    // the LEDs show it. A destination whose pending source is still that one
    // was left alone: a TAKE switches only the others, each against the
    // status of that moment, so a switch another controller made meanwhile
    // stays.
    PortBytes shownSource_{};
    int selected_ = 0;
    bool savePresetMode_ = false;
    bool loadPresetMode_ = false;
};
