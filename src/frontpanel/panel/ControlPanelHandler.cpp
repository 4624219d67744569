/*
 * Moves data both ways between one panel's input device and the program: the notifier calls
 * processEvent when records can be read, and setLed writes an LED record back. The posted keys
 * travel through the event queue, where ControlLockFilter sees them before the focused widget.
 */
#include "frontpanel/panel/ControlPanelHandler.h"

#include "frontpanel/panel/FocusedKeyPoster.h"

#include <QSocketNotifier>
#include <QtGlobal>

using bxr::InputEventRecord;

ControlPanelHandler::ControlPanelHandler(const QString& devicePath, int keyOffset, QObject* parent)
    : QObject(parent), device_(devicePath, true, "control panel"), keyOffset_(keyOffset)
{
    notifier_ = device_.createNotifier(this);
    if (notifier_ != nullptr) {
        connect(notifier_, &QSocketNotifier::activated, this, &ControlPanelHandler::processEvent);
    }
}

ControlPanelHandler::~ControlPanelHandler() = default;

void ControlPanelHandler::setLed(int code, int value)
{
    device_.writeRecord(
        InputEventRecord::of(InputEventRecord::kTypeLed, static_cast<uint16_t>(code), value));
}

void ControlPanelHandler::processEvent()
{
    std::vector<InputEventRecord> records;
    if (!device_.readRecords(&records)) {
        qWarning("Error reading control panel");
        return;
    }
    for (const InputEventRecord& record : records) {
        // A Linux input stream also carries other record types, such as sync records, which are no
        // keys.
        if (record.type == InputEventRecord::kTypeKey) {
            // An auto-repeat (value 2) is one more press.
            postKeyToFocus(record.value == 0 ? QEvent::KeyRelease : QEvent::KeyPress,
                           record.code + keyOffset_);
        }
    }
}
