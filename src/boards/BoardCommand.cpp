/*
 * Builds the text of one signed BX3 request, keeps its answer as separate lines and judges its age
 * against two limits. Both ages come from the clock picked at construction, so creation and send
 * times stay comparable.
 */
#include "boards/BoardCommand.h"

#include "boards/Bx3CommandGenerator.h"
#include "runtime/MonotonicTimer.h"
#include "runtime/TextFunctions.h"

#include <atomic>
#include <cstdio>

namespace {

constexpr uint32_t kMsPerSecond = 1000;

std::atomic<Timer*>& commandClock()
{
    static std::atomic<Timer*> clock{nullptr};
    return clock;
}

Timer* currentCommandClock()
{
    Timer* clock = commandClock().load();
    return clock != nullptr ? clock : MonotonicTimer::getInstance();
}

}  // namespace

// Affects only commands built afterwards, which keep the raw pointer, so the clock must outlive
// them; null brings back the monotonic timer.
void BoardCommand::setClock(Timer* clock)
{
    commandClock().store(clock);
}

BoardCommand::BoardCommand(Bx3ResponseParser* parser, Bx3CommandGenerator* generator,
                           unsigned short signature, BX3OperationType operation,
                           const NodePath* path, const String& name, const String& value)
    : Bx3ClientCommand(operation, path, name, value),
      parser_(parser),
      generator_(generator),
      clock_(currentCommandClock()),
      creationTimeMs_(clock_->getTimeMs())
{
    setSignature(signature);
    char prefix[8];
    // Four hex digits, zero-padded: signature 26 gives "001A#".
    std::snprintf(prefix, sizeof prefix, "%04X#", static_cast<unsigned int>(signature));
    commandString_.append(prefix);
    if (generator_ != nullptr) {
        commandString_.append(generator_->genBx3Command(this).data());
    }
}

BoardCommand::~BoardCommand() = default;

void BoardCommand::saveRawResponse(const String& raw)
{
    response_.clear();
    for (String& line : explodeString(raw, '\n')) {
        // The size test comes first because an empty line has no last character to look at.
        if (line.size() != 0 && line[line.size() - 1] == '\r') {
            line = line.substr(0, line.size() - 1);
        }
        response_.push_back(line);
    }
}

void BoardCommand::setSendTime()
{
    sendTimeMs_ = clock_->getTimeMs();
    sent_ = true;
}

uint32_t BoardCommand::elapsedSince(uint32_t timeMs) const
{
    // Unsigned subtraction survives one wrap of the counter: from 0xFFFFFF00 to 0x00000100 gives
    // 512 ms.
    return clock_->getTimeMs() - timeMs;
}

bool BoardCommand::hasTimeoutOccured() const
{
    // An unsent command counts as timed out; with a 2 s timeout, 2000 ms still passes and 2001
    // does not.
    return !sent_ || elapsedSince(sendTimeMs_) > static_cast<uint32_t>(timeoutSec_) * kMsPerSecond;
}

bool BoardCommand::isTooOld() const
{
    return elapsedSince(creationTimeMs_) > kMaxAgeSec * kMsPerSecond;
}
