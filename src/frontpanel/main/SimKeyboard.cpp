/*
 * Turns key records from the simulated keyboard into Qt key events for whatever has the focus. A
 * socket notifier calls readRecords, which takes a batch, translates each code through kKeys and
 * posts presses and releases in the order read. If no notifier can be made, nothing is connected
 * and the object stays idle.
 */
#include "SimKeyboard.h"

#include "frontpanel/panel/FocusedKeyPoster.h"

#include <QSocketNotifier>

#include <vector>

namespace {

struct KeyPair
{
    int linuxCode;
    int qtKey;
};

// The codes of <linux/input-event-codes.h> that the screens react to.
constexpr KeyPair kKeys[] = {
    {28, Qt::Key_Return}, {96, Qt::Key_Enter},   {1, Qt::Key_Escape},     {103, Qt::Key_Up},
    {108, Qt::Key_Down},  {104, Qt::Key_PageUp}, {109, Qt::Key_PageDown}, {111, Qt::Key_Delete},
};

constexpr int kReleased = 0;

}  // namespace

SimKeyboard::SimKeyboard(QObject* parent)
    : QObject(parent), device_(QString::fromLatin1(kPath), false, "keyboard")
{
    if (QSocketNotifier* notifier = device_.createNotifier(this)) {
        QObject::connect(notifier, &QSocketNotifier::activated, this, [this] { readRecords(); });
    }
}

int SimKeyboard::qtKeyOf(int linuxCode)
{
    for (const KeyPair& pair : kKeys) {
        if (pair.linuxCode == linuxCode) {
            return pair.qtKey;
        }
    }
    return 0;
}

void SimKeyboard::readRecords()
{
    std::vector<bxr::InputEventRecord> records;
    if (!device_.readRecords(&records)) {
        return;
    }
    for (const bxr::InputEventRecord& record : records) {
        const int key = qtKeyOf(record.code);
        // Codes are numbered separately for each event type, so the type has to match too: code 1
        // is Escape only in a key record.
        if (record.type != bxr::InputEventRecord::kTypeKey || key == 0) {
            continue;
        }
        // A repeat (2) is another press.
        postKeyToFocus(record.value == kReleased ? QEvent::KeyRelease : QEvent::KeyPress, key);
    }
}
