#pragma once

#include "frontpanel/panel/InputDeviceFile.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

// One button panel: each key record of its input device becomes a key event
// (the device's code plus the panel's offset) posted to the focused widget,
// and LED states go back to the same device. A panel that cannot be opened
// stays silent and takes LED writes without notice.
class ControlPanelHandler : public QObject
{
    Q_OBJECT

public:
    ControlPanelHandler(const QString& devicePath, int keyOffset, QObject* parent = nullptr);
    ~ControlPanelHandler() override;

    // state: 0 off, 1 on, 2 the panel's second indication.
    void setLed(int code, int value);

private slots:
    void processEvent();

private:
    InputDeviceFile device_;
    QSocketNotifier* notifier_ = nullptr;
    int keyOffset_;
};
