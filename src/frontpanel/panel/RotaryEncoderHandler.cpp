/*
 * Turns the relative-axis records of an input device into key events for the focused widget. The
 * notifier starts processEvent when data is readable; a relative record only stores the direction,
 * and the sync record after it makes completeDetent compare times with the previous detent and
 * choose the key.
 */
#include "frontpanel/panel/RotaryEncoderHandler.h"

#include "frontpanel/panel/FocusedKeyPoster.h"

#include <QSocketNotifier>
#include <QtGlobal>

using bxr::InputEventRecord;

namespace {
constexpr uint16_t kRelX = 0;
constexpr int32_t kFastStepMicroseconds = 50000;
constexpr int32_t kMicrosecondsPerSecond = 1000000;

void postKey(int key)
{
    postKeyToFocus(QEvent::KeyPress, key);
    postKeyToFocus(QEvent::KeyRelease, key);
}
}  // namespace

RotaryEncoderHandler::RotaryEncoderHandler(const QString& devicePath, QObject* parent)
    : QObject(parent), device_(devicePath, false, "rotary encoder device")
{
    notifier_ = device_.createNotifier(this);
    // Without an open device there is no notifier, and the object stays idle.
    if (notifier_ != nullptr) {
        connect(notifier_, &QSocketNotifier::activated, this, &RotaryEncoderHandler::processEvent);
    }
}

RotaryEncoderHandler::~RotaryEncoderHandler() = default;

void RotaryEncoderHandler::processEvent()
{
    std::vector<InputEventRecord> records;
    if (!device_.readRecords(&records)) {
        qWarning("Error reading rotary events");
        return;
    }
    for (const InputEventRecord& record : records) {
        if (record.type == InputEventRecord::kTypeRel && record.code == kRelX) {
            direction_ = record.value;
        } else if (record.type == InputEventRecord::kTypeSyn) {
            completeDetent(record.seconds, record.microseconds);
        }
    }
}

void RotaryEncoderHandler::completeDetent(int32_t seconds, int32_t microseconds)
{
    // In 64 bits: time stamps of any value cannot overflow the difference.
    int64_t wholeSeconds = int64_t{seconds} - lastStepSeconds_;
    int64_t fraction = int64_t{microseconds} - lastStepMicroseconds_;
    // Borrows a second: from 10 s 990000 to 11 s 20000 the differences are 1 and -970000, which
    // become 0 s and 30000, a fast step.
    if (fraction < 0) {
        fraction += kMicrosecondsPerSecond;
        --wholeSeconds;
    }
    lastStepSeconds_ = seconds;
    lastStepMicroseconds_ = microseconds;
    // A time stamp at least partly before the last one, as after a clock set back, leaves a
    // negative second count and is taken as fast.
    const bool fast = (wholeSeconds == 0 && fraction < kFastStepMicroseconds) || wholeSeconds < 0;
    // The stored direction starts at 0, so a first detent of 1 or -1 takes the single step below.
    if (fast && direction_ == lastStepDirection_) {
        postKey(direction_ == 1 ? Qt::Key_E : Qt::Key_Q);
        return;
    }
    postKey(direction_ == 1 ? Qt::Key_D : Qt::Key_A);
    lastStepDirection_ = direction_;
}
