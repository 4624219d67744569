#pragma once

#include "frontpanel/panel/InputDeviceFile.h"

#include <QObject>
#include <QString>

#include <cstdint>

class QSocketNotifier;

// The rotary encoder: each detent becomes a press and release of a
// navigation key for the focused widget, 'D' or 'A' for one item down or up,
// 'E' or 'Q' for five when the detent follows the last one in the same
// direction within 50 ms. A change of direction always steps once first.
class RotaryEncoderHandler : public QObject
{
    Q_OBJECT

public:
    explicit RotaryEncoderHandler(const QString& devicePath, QObject* parent = nullptr);
    ~RotaryEncoderHandler() override;

private slots:
    void processEvent();

private:
    void completeDetent(int32_t seconds, int32_t microseconds);

    InputDeviceFile device_;
    QSocketNotifier* notifier_ = nullptr;
    int direction_ = 0;
    int lastStepDirection_ = 0;
    int32_t lastStepSeconds_ = 0;
    int32_t lastStepMicroseconds_ = 0;
};
