/*
 * Stands between the boards and the update engine. Requests go down: each one is checked for a
 * null board, for a task already queued under the board's IP address and for a fault in the
 * package, and only then becomes a task of updateManager_. Results come back through the
 * taskFinished event, where onTaskFinished finds the board again by its address and raises the
 * matching event on it. Refused revives are remembered per board id under refusalsMutex_, so that
 * a repeated request does not repeat its log line.
 */
#include "update/FirmwareUpdateManager.h"

#include "boards/Board.h"
#include "boards/BoardManager.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"

#include <vector>

// resetPinControlManager_ is declared before updateManager_ and so is built first, which matters
// because updateManager_ is constructed with it. A null table gives an empty board list, whatever
// count says.
FirmwareUpdateManager::FirmwareUpdateManager(const BoardDescriptor* boardDescriptors,
                                             unsigned char count, std::shared_ptr<GpioBus> gpioBus,
                                             std::shared_ptr<Gpio> dfuBootPin,
                                             std::shared_ptr<Gpio> ethernetBootPin,
                                             const char* packageFolderPath, const char* netnsPath)
    : resetPinControlManager_(
          std::move(gpioBus),
          boardDescriptors != nullptr
              ? std::vector<BoardDescriptor>(boardDescriptors, boardDescriptors + count)
              : std::vector<BoardDescriptor>()),
      updateManager_(resetPinControlManager_, std::move(dfuBootPin), std::move(ethernetBootPin),
                     packageFolderPath, netnsPath),
      log_(LogPool::getInstance()->getLog("FirmwareUpdateManager", Task::kLogFacility))
{
    // Subscribed before the progress nodes: boards hear of an end first.
    updateManager_.taskFinished
        .addDelegate<FirmwareUpdateManager, &FirmwareUpdateManager::onTaskFinished>(this);
}

// The event holds a bare pointer to this object, so the delegate goes before any member is
// destroyed.
FirmwareUpdateManager::~FirmwareUpdateManager()
{
    updateManager_.taskFinished
        .removeDelegate<FirmwareUpdateManager, &FirmwareUpdateManager::onTaskFinished>(this);
}

// The fault text doubles as the result: empty means readable. Unlike a refused revive, a refusal
// here is logged on each call.
bool FirmwareUpdateManager::isPackageReadableFor(const Board* board)
{
    if (board == nullptr) {
        return false;
    }
    const std::string fault =
        updateManager_.findUpdatePackageFault(board->getUidProductPartNumber());
    if (fault.empty()) {
        return true;
    }
    log_->log(Log::Error, kLogTag, 0, "Update of %s refused: %s", board->getId(), fault.c_str());
    return false;
}

bool FirmwareUpdateManager::addBoardToUpdate(Board* board, bool forceUpdate, bool forceFwuUpdate)
{
    // A board under update is refused without a word, as before.
    if (board == nullptr || updateManager_.isInQueue(board->getIpV4Address()) ||
        !isPackageReadableFor(board)) {
        return false;
    }
    return updateManager_.addUpdateTask(board->getIpV4Address(), board->getId(), forceUpdate,
                                        forceFwuUpdate);
}

bool FirmwareUpdateManager::addBoardToReviveFromFwp2(Board* board)
{
    // The order of the tests matters: for a board already queued, acceptRevive does not run, so
    // its remembered refusals stay as they are and nothing is logged.
    if (board == nullptr || updateManager_.isInQueue(board->getIpV4Address()) ||
        !acceptRevive(board,
                      updateManager_.findRevivePackageFault(board->getUidProductPartNumber()))) {
        return false;
    }
    return updateManager_.addReviveFromFwp2ModeTask(board->getIpV4Address(), board->getId());
}

bool FirmwareUpdateManager::addBoardToReviveFromDead(Board* board)
{
    // This package check takes no part number: its answer does not depend on which board asks.
    if (board == nullptr || updateManager_.isInQueue(board->getIpV4Address()) ||
        !acceptRevive(board, updateManager_.findDeadRevivePackageFault())) {
        return false;
    }
    return updateManager_.addReviveFromDeadTask(board->getIpV4Address(), board->getId());
}

bool FirmwareUpdateManager::acceptRevive(const Board* board, const std::string& fault)
{
    std::lock_guard<std::mutex> guard(refusalsMutex_);
    if (fault.empty()) {
        reviveRefusals_.erase(board->getId());
        return true;
    }
    // insert reports true only for a text new to this board. Fault A on three passes is logged
    // once, a following fault B once more; after an accepted revive has erased the set, A would be
    // logged again.
    if (reviveRefusals_[board->getId()].insert(fault).second) {
        log_->log(Log::Error, kLogTag, 0, "Revive of %s refused: %s", board->getId(),
                  fault.c_str());
    }
    return false;
}

bool FirmwareUpdateManager::removeBoardFromUpdate(Board* board)
{
    if (board == nullptr) {
        return false;
    }
    {
        // The refusals are forgotten even if there is no task to cancel. The block ends the lock
        // before cancelTask, so refusalsMutex_ is not held during the call into the update
        // manager.
        std::lock_guard<std::mutex> guard(refusalsMutex_);
        reviveRefusals_.erase(board->getId());
    }
    return updateManager_.cancelTask(board->getIpV4Address());
}

bool FirmwareUpdateManager::isBoardUnderUpdate(const Board* board)
{
    return board != nullptr && updateManager_.isInQueue(board->getIpV4Address());
}

ZarnVersion FirmwareUpdateManager::getSupportedVersion()
{
    // The version parts are 8 bits wide already (the reader keeps the low
    // 8 bits of each number).
    const PbUid2::PbPackageVersion version = updateManager_.getSupportedVersion();
    return ZarnVersion(version.getMajorVersion(), version.getMinorVersion(),
                       version.getHotfixNumber(), version.getRcNumber());
}

// On the update manager's thread, without its lock: the board's event takes
// the board's machine lock, which a board thread may hold while it queues.
// The delegates of the task events take their pointers by value.
// NOLINTBEGIN(performance-unnecessary-value-param)
void FirmwareUpdateManager::onTaskFinished(std::shared_ptr<Task const> task,
                                           Task::ExitStatus status)
{
    // The task carries an address, not a board, so the board is looked up when the task ends. With
    // no board manager or no board at that address the result is dropped.
    BoardManager* boards = BoardManager::getInstance();
    Board* board = boards != nullptr ? boards->getBoard(task->getIpAddress()) : nullptr;
    if (board == nullptr) {
        return;
    }
    switch (status) {
        case Task::Success:
            board->event_updateDone();
            break;
        case Task::Failed:
            board->event_Error();
            break;
        case Task::Canceled:
            break;
    }
}
// NOLINTEND(performance-unnecessary-value-param)
