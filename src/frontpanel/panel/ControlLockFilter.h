#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>

class FrontLogic;

// Sees every key event of the program first (installed on the application
// object): swallows them all while the panel may not be used (no
// connection, an upgrade, standby, the panel lock), wakes the frame from
// standby on Return, and hands the panel buttons straight to the front
// logic so that they never reach a screen. Other keys go on to the focused
// widget. The checks run in that order: a disconnected or upgrading panel
// ignores even the wake-up key, and standby wins over the panel lock.
class ControlLockFilter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFirstPanelKey = 704;
    static constexpr int kLastPanelKey = 823;
    static constexpr int kControlLockKey = 742;

    explicit ControlLockFilter(FrontLogic* frontLogic, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void lockedWarningAction();
    void wakeUpAction();

public slots:
    void lockedStatusChanged(bool locked);
    void connectionStatusChanged(bool connected);
    void operationStatusChanged(bool standby);
    void upgradeStateChanged(bool upgrading, uint8_t progress);

private:
    bool decide(QEvent* event);
    bool isPropagation(QObject* watched, const QEvent* event) const;

    bool locked_ = false;
    bool connected_ = false;
    bool standby_ = false;
    bool upgrading_ = false;
    FrontLogic* frontLogic_;
    // The key event decided last and where: a widget that ignores a key
    // hands the same event to its parent, which must not act on it again.
    const QEvent* lastEvent_ = nullptr;
    QPointer<QObject> lastWatched_;
    bool lastDecision_ = false;
};
