/*
 * Takes the LED records the program wrote to the three panel devices and files each one three
 * ways: latest value, history and a line of text. Every query goes through poll() first, so it
 * reflects what has been written up to that moment. takeWrites() empties just the text lines;
 * states and histories last as long as the board.
 */
#include "LedBoard.h"

#include <string>

namespace {
const char* const kPanelPaths[] = {"/dev/input/event3", "/dev/input/event4", "/dev/input/event5"};
}  // namespace

void LedBoard::poll()
{
    for (int panel = 0; panel < 3; ++panel) {
        for (const bxr::InputEventRecord& record : devices_.takeWritten(kPanelPaths[panel])) {
            // takeWritten() has already removed the record from the device, so other types are
            // gone after this.
            if (record.type != bxr::InputEventRecord::kTypeLed) {
                continue;
            }
            states_[{panel, record.code}] = record.value;
            histories_[{panel, record.code}].append(record.value);
            // Panel index 0 is event3, hence the 3 added to it.
            writes_ << QStringLiteral("event%1 %2 %3")
                           .arg(panel + 3)
                           .arg(record.code)
                           .arg(record.value);
        }
    }
}

int LedBoard::state(int panel, int led)
{
    poll();
    auto it = states_.find({panel, led});
    return it == states_.end() ? 0 : it->second;
}

QStringList LedBoard::takeWrites()
{
    poll();
    QStringList writes = writes_;
    writes_.clear();
    return writes;
}

bool LedBoard::rangeIs(int panel, int first, int last, int wanted)
{
    for (int led = first; led <= last; ++led) {
        if (state(panel, led) != wanted) {
            return false;
        }
    }
    return true;
}

QList<int> LedBoard::history(int panel, int led)
{
    poll();
    // For an LED without writes, operator[] adds an empty list and returns a copy of it.
    return histories_[{panel, led}];
}
