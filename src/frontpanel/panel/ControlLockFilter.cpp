/*
 * Decides for each key event whether it is swallowed, from four flags that the slots keep current.
 * eventFilter asks decide once per event and repeats that answer while the event climbs from a
 * widget to its parents. Keys are swallowed until connectionStatusChanged reports a connection, as
 * connected_ starts false.
 */
#include "frontpanel/panel/ControlLockFilter.h"

#include "frontpanel/panel/FrontLogic.h"

#include <QEvent>
#include <QKeyEvent>

ControlLockFilter::ControlLockFilter(FrontLogic* frontLogic, QObject* parent)
    : QObject(parent), frontLogic_(frontLogic)
{}

void ControlLockFilter::lockedStatusChanged(bool locked)
{
    locked_ = locked;
}

void ControlLockFilter::connectionStatusChanged(bool connected)
{
    connected_ = connected;
}

void ControlLockFilter::operationStatusChanged(bool standby)
{
    standby_ = standby;
}

// The lock only cares whether an upgrade runs, not how far it is.
void ControlLockFilter::upgradeStateChanged(bool upgrading, uint8_t /*progress*/)
{
    upgrading_ = upgrading;
}

bool ControlLockFilter::isPropagation(QObject* watched, const QEvent* event) const
{
    if (event != lastEvent_ || lastWatched_.isNull()) {
        return false;
    }
    // The comparison starts at the parent, so a widget is not its own ancestor: a new event that
    // reuses the old address at the same widget is decided afresh.
    for (QObject* child = lastWatched_.data(); child != nullptr; child = child->parent()) {
        if (child->parent() == watched) {
            return true;
        }
    }
    return false;
}

bool ControlLockFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    if (!isPropagation(watched, event)) {
        lastDecision_ = decide(event);
        lastEvent_ = event;
    }
    lastWatched_ = watched;
    return lastDecision_;
}

bool ControlLockFilter::decide(QEvent* event)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool isPress = event->type() == QEvent::KeyPress;
    if (!connected_ || upgrading_) {
        return true;
    }
    if (standby_) {
        if (isPress && key->key() == Qt::Key_Return) {
            emit wakeUpAction();
        }
        return true;
    }
    if (locked_) {
        // Press and release both go through, because the front logic times how long this button is
        // held.
        if (key->key() == kControlLockKey) {
            frontLogic_->buttonEvent(kControlLockKey, isPress);
        } else {
            emit lockedWarningAction();
        }
        return true;
    }
    if (key->key() >= kFirstPanelKey && key->key() <= kLastPanelKey) {
        frontLogic_->buttonEvent(key->key(), isPress);
        return true;
    }
    return false;
}
