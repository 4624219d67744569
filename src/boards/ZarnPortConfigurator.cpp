/*
 * Finds the board behind a destination port and writes property SETs to it without waiting for the
 * answers. findDestination turns a port number into board, index and node path, and yields a null
 * board unless isAllowedToSend agrees. sendAll hands each setting to sendBx3CommandAsync, whose
 * callback does no more than log a failure. Callers must have released recordsMutex_ before they
 * send.
 */
#include "boards/ZarnPortConfigurator.h"

#include "boards/BX3OperationType.h"
#include "boards/Board.h"
#include "boards/BoardHelper.h"
#include "boards/BoardManager.h"
#include "boards/MountedDevice.h"
#include "runtime/LockCheck.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"

namespace {

constexpr const char* kTag = "PortConfig";
// What the answer to a SET may echo; only for the check.
constexpr unsigned int kEchoLength = 100;

}  // namespace

ZarnPortConfigurator::ZarnPortConfigurator()
    : log_(LogPool::getInstance()->getLog(kTag, SystemLog::kFacilityLocal0))
{}

bool ZarnPortConfigurator::isAllowedInState(unsigned char state)
{
    return state == BoardStateMachine::State::Initializing ||
           state == BoardStateMachine::State::Operational;
}

bool ZarnPortConfigurator::isAllowedToSend(Board* board, LayerType_t layer, PortType type,
                                           unsigned short boardPortIndex)
{
    // The null test has to come first, as the other two ask the board itself.
    return board != nullptr && isAllowedInState(board->getCurrentState()) &&
           board->getPortValidity(layer, type, boardPortIndex);
}

ZarnPortConfigurator::Destination ZarnPortConfigurator::findDestination(LayerType_t layer,
                                                                        unsigned short port,
                                                                        const char* prefix)
{
    Destination destination;
    const uint8_t index = BoardHelper::calculateBoardPortIndex(layer, port);
    Board* board = BoardManager::getInstance()->getBoard(
        BoardHelper::calculateFrameBoardIndex(layer, PORT_OUTPUT, port));
    if (!isAllowedToSend(board, layer, PORT_OUTPUT, index)) {
        // Still the default one: its null board tells the caller to send nothing.
        return destination;
    }
    destination.board = board;
    destination.index = index;
    // Index 0 with the prefix "/MEDIA/AUDIO/D" gives "/MEDIA/AUDIO/D1".
    destination.path = prefix + std::to_string(index + 1U);
    return destination;
}

void ZarnPortConfigurator::sendBx3CommandAsync(Board* board, const std::string& nodePath,
                                               String property, String value)
{
    LockCheck::assertNotHeld(recordsMutex_,
                             "a port configurator's mutex, while a command is written");
    // The log belongs to the pool: a command answered after this
    // configurator is gone still has somewhere to report.
    Log* log = log_;
    // The callback may run after this call has returned, so it captures its own copies of the
    // texts and not this object.
    std::string name = property.data();
    std::string text = value.data();
    board->sendCallbackCommand(
        SET_PROPERTY, nodePath, property, value,
        [log, name, text, nodePath](MountedDevice::BoardCommandBase* command) {
            const Bx3ErrorCodes_t linkError = command->getErrorCode();
            // A command that failed on the link is reported with that error and its response is
            // not parsed; otherwise the board's own answer decides, below.
            if (linkError != BX3_OK) {
                log->log(Log::Error, kTag, 0,
                         "Failed to perform command and set [%s] to [%s] for %s [%s]", name.c_str(),
                         text.c_str(), nodePath.c_str(), getErrorCodeString(linkError));
                return;
            }
            char echo[kEchoLength] = {};
            const Bx3ErrorCodes_t code = MountedDevice::bx3ResponseParser.processSetCommand(
                command->getResponse(), echo, kEchoLength);
            if (code != BX3_OK) {
                log->log(Log::Error, kTag, 0, "Failed to set [%s] to [%s] for %s [%s]",
                         name.c_str(), text.c_str(), nodePath.c_str(), getErrorCodeString(code));
            }
        });
}

void ZarnPortConfigurator::sendAll(Board* board, const std::string& nodePath,
                                   const std::vector<Setting>& settings)
{
    // Handed over in list order, so the Enable that leads the list when a destination is cleared
    // also goes out ahead of the cleared fields.
    for (const Setting& setting : settings) {
        sendBx3CommandAsync(board, nodePath, String(setting.first.c_str()),
                            String(setting.second.c_str()));
    }
}
