/*
 * Publishes update progress at two levels: an "UPDATE" node under each board, filled by a
 * FirmwareUpdateView, and a summary node for all boards. Task events drive the first path:
 * onTaskAdded attaches the board's view and counts the steps, onStepFinished advances the total,
 * and onTaskFinished detaches again. The timer drives the second: tick rebuilds the board lists
 * from the current states. mutex_ guards the views and the watched tasks, statusMutex_ the step
 * totals; where both are needed, mutex_ is taken first.
 */
#include "update/FirmwareUpdateViewManager.h"

#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "boards/Board.h"
#include "boards/BoardManager.h"
#include "boards/BoardNode.h"
#include "boards/BoardStateMachine.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "update/FirmwareUpdateManager.h"

#include <algorithm>
#include <string>

namespace {

// The text limit applies to the whole list, so with many boards the end of it is cut off.
std::shared_ptr<PropertyText> listProperty(const char* name, const char* initial,
                                           const char* manual)
{
    auto property =
        std::make_shared<PropertyText>(name, initial, FirmwareUpdateViewManager::kTextLength);
    property->setReadOnly(true);
    property->setManual(manual);
    return property;
}

// The comma goes before each id but the first: "a" and then "b" give "a,b", with none at the end.
void append(std::string& list, const char* id)
{
    if (!list.empty()) {
        list += ",";
    }
    list += id;
}

}  // namespace

// The board manager must exist already, since its timer service is fetched without a null test.
// The properties are added before the events and the timer are connected, so that handlers and
// tick find them complete.
FirmwareUpdateViewManager::FirmwareUpdateViewManager(FirmwareUpdateManager& updateManager)
    : Bx3Node("UPDATE"),
      updateManager_(updateManager),
      timerService_(BoardManager::getInstance()->getTimerService()),
      boardUpdateInProgress_(std::make_shared<PropertyBool>("BoardUpdateInProgress")),
      boardUpdateStatus_(listProperty("BoardUpdateStatus", "0 / 0",
                                      "[finished / all] Shows the overall progress of the board "
                                      "update.")),
      boardsInSeatedState_(
          listProperty("BoardsInSeatedState", "",
                       "[1*<boardId>,] List of the boards, which are in Seated state.")),
      boardsInOperationalState_(
          listProperty("BoardsInOperationalState", "",
                       "[1*<boardId>,] List of the boards, which are in Operational state.")),
      boardsInErrorState_(
          listProperty("BoardsInErrorState", "",
                       "[1*<boardId>,] List of the boards, which are in Error state.")),
      boardsInUpdateState_(listProperty(
          "BoardsInUpdateState", "", "[1*<boardId>,] List of the boards, which are Update state.")),
      boardsInReviveState_(
          listProperty("BoardsInReviveState", "",
                       "[1*<boardId>,] List of the boards, which are in Revive state.")),
      numberOfBoards_(std::make_shared<PropertyInteger>("NumberOfBoards", 0))
{
    boardUpdateInProgress_->setReadOnly(true);
    boardUpdateInProgress_->setManual("[true | false] Show if any board update is in progress.");
    numberOfBoards_->setReadOnly(true);
    numberOfBoards_->setManual("[<number>] The number of boards, which are currently seated.");
    addProperty(boardUpdateInProgress_);
    addProperty(boardUpdateStatus_);
    addProperty(boardsInSeatedState_);
    addProperty(boardsInOperationalState_);
    addProperty(boardsInErrorState_);
    addProperty(boardsInUpdateState_);
    addProperty(boardsInReviveState_);
    addProperty(numberOfBoards_);

    updateManager_.getEventOnTaskAdded()
        .addDelegate<FirmwareUpdateViewManager, &FirmwareUpdateViewManager::onTaskAdded>(this);
    updateManager_.getEventOnTaskFinished()
        .addDelegate<FirmwareUpdateViewManager, &FirmwareUpdateViewManager::onTaskFinished>(this);
    // The board manager owns this node; the system node only refers to it.
    ZarnNodeStructure::getInstance()->getSystemNode()->addChild(this);
    // Without the timer only the lists, the board count and the in-progress flag stay at their
    // initial values; the board views and the step total follow the task events and still work.
    if (timerService_->registerTimer(this, kTickMs) != 0) {
        CpuLog::getLog()->log(Log::Error, "SW", 0, "No tick timer for the update view");
    }
}

// Takes the object out of everything that holds a bare pointer to it: the manager's events, the
// tasks still watched, the timer and the parent node.
FirmwareUpdateViewManager::~FirmwareUpdateViewManager()
{
    updateManager_.getEventOnTaskFinished()
        .removeDelegate<FirmwareUpdateViewManager, &FirmwareUpdateViewManager::onTaskFinished>(
            this);
    updateManager_.getEventOnTaskAdded()
        .removeDelegate<FirmwareUpdateViewManager, &FirmwareUpdateViewManager::onTaskAdded>(this);
    // No new task is watched from here on. A removal waits for a running
    // handler, which takes the mutex: not under it.
    std::vector<std::shared_ptr<Task const>> watched;
    {
        LockGuard guard(mutex_);
        // The swap moves the tasks into a local list, so the loop below can run without the lock,
        // and the shared pointers keep each task alive until its delegate is removed.
        watched.swap(watched_);
    }
    for (const auto& task : watched) {
        std::const_pointer_cast<Task>(task)
            ->stepFinished
            .removeDelegate<FirmwareUpdateViewManager, &FirmwareUpdateViewManager::onStepFinished>(
                this);
    }
    timerService_->unregisterTimer(this);
    // There is no parent if the node was already taken out of the tree.
    if (Bx3Node* parent = getParent()) {
        parent->removeChild(this);
    }
}

void FirmwareUpdateViewManager::addBoard(Board* board, std::shared_ptr<BoardNode> boardNode)
{
    LockGuard guard(mutex_);
    // A second call for the same board is ignored, so it gets no second "UPDATE" node. The board
    // pointer is the key and findView reads through it later, so the board must live as long as
    // its entry.
    if (board == nullptr || boardNode == nullptr || views_.count(board) > 0) {
        return;
    }
    auto node = std::make_shared<Bx3Node>("UPDATE");
    boardNode->addChildNode(node);
    views_.emplace(board, std::make_shared<FirmwareUpdateView>(node));
}

// Called with mutex_ held. It compares the address each board has now, not one stored in addBoard,
// so a board whose address changed is still found. The result is null when no board matches and is
// valid as long as the entry stays in views_.
FirmwareUpdateView* FirmwareUpdateViewManager::findView(const IpV4Address& address) const
{
    for (const auto& entry : views_) {
        if (entry.first->getIpV4Address() == address) {
            return entry.second.get();
        }
    }
    return nullptr;
}

// The delegates of the task events take their pointers by value.
// NOLINTBEGIN(performance-unnecessary-value-param)
void FirmwareUpdateViewManager::onTaskAdded(std::shared_ptr<Task const> task)
{
    LockGuard guard(mutex_);
    FirmwareUpdateView* view = findView(task->getIpAddress());
    // A task for an address without a view is neither watched nor counted, and onTaskFinished
    // passes over it in the same way.
    if (view == nullptr) {
        return;
    }
    // The cast is needed because adding a delegate changes the event, while the task is handed out
    // as const.
    std::const_pointer_cast<Task>(task)
        ->stepFinished
        .addDelegate<FirmwareUpdateViewManager, &FirmwareUpdateViewManager::onStepFinished>(this);
    // Remembered so that the destructor can unsubscribe from tasks that have not finished by then.
    watched_.push_back(task);
    view->setTask(task);
    // Takes statusMutex_ while mutex_ is held, which fixes the order of the two locks.
    countSteps(task->getNumberOfSteps(), 0);
}

void FirmwareUpdateViewManager::onTaskFinished(std::shared_ptr<Task const> task, Task::ExitStatus)
{
    LockGuard guard(mutex_);
    FirmwareUpdateView* view = findView(task->getIpAddress());
    if (view == nullptr) {
        return;
    }
    // Removing the delegate under mutex_ cannot block on a running onStepFinished, because that
    // handler takes only statusMutex_. If it took mutex_ as well, the two threads could wait for
    // each other.
    std::const_pointer_cast<Task>(task)
        ->stepFinished
        .removeDelegate<FirmwareUpdateViewManager, &FirmwareUpdateViewManager::onStepFinished>(
            this);
    // Shared pointers compare by the object they point to, so this drops exactly this task and
    // does nothing if it is not in the list.
    watched_.erase(std::remove(watched_.begin(), watched_.end(), task), watched_.end());
    view->clearTask();
}

void FirmwareUpdateViewManager::onStepFinished(std::shared_ptr<Step const>,
                                               std::shared_ptr<Task const>)
{
    // Not the mutex: this runs under the task event's lock, which comes
    // after it.
    countSteps(0, 1);
}
// NOLINTEND(performance-unnecessary-value-param)

void FirmwareUpdateViewManager::countSteps(uint32_t added, uint32_t finished)
{
    // The lock also covers setValue; otherwise a thread with older counts could overwrite the
    // newer text. The counts run on across tasks: tasks of 5 and 7 steps make 12 in all, and after
    // three finished steps the text is "3/12".
    LockGuard guard(statusMutex_);
    allSteps_ += added;
    finishedSteps_ += finished;
    // Plain texts, integers and bools: a value is always taken (a text cut to its length).
    (void)boardUpdateStatus_->setValue(
        (std::to_string(finishedSteps_) + "/" + std::to_string(allSteps_)).c_str());
}

// On the timer thread, without the mutex: only the fresh state map and the
// properties, which guard themselves.
void FirmwareUpdateViewManager::tick()
{
    using State = BoardStateMachine::State;
    // A board counts as settled in Operational or Error. With one board each in Operational,
    // Error, FirmwareUpdate and NoPower, seated is 3 and settled 2, so the flag below becomes
    // true; with no boards both are 0 and it is false.
    int seated = 0;
    int settled = 0;
    std::string seatedList;
    std::string operationalList;
    std::string updateList;
    std::string reviveList;
    std::string errorList;
    for (const auto& entry : BoardManager::getInstance()->getBoardsStateMap()) {
        const unsigned char state = entry.first;
        // Boards without power or not present enter neither the lists nor the count.
        if (state == State::NoPower || state == State::NotPresent) {
            continue;
        }
        ++seated;
        const char* id = entry.second->getId();
        // Each remaining board is listed here whatever its state, so an id can stand in this list
        // and in one of the others.
        append(seatedList, id);
        switch (state) {
            case State::Operational:
                append(operationalList, id);
                ++settled;
                break;
            case State::FirmwareUpdate:
                append(updateList, id);
                break;
            case State::Revive:
                append(reviveList, id);
                break;
            case State::Error:
                append(errorList, id);
                ++settled;
                break;
            // A board in another state is counted as seated but not as settled, and so keeps the
            // in-progress flag true.
            default:
                break;
        }
    }
    // Plain texts, an integer and a bool: always taken.
    (void)boardsInOperationalState_->setValue(operationalList.c_str());
    (void)boardsInErrorState_->setValue(errorList.c_str());
    (void)boardsInUpdateState_->setValue(updateList.c_str());
    (void)boardsInReviveState_->setValue(reviveList.c_str());
    (void)boardsInSeatedState_->setValue(seatedList.c_str());
    (void)numberOfBoards_->setValue(seated);
    // The summary last: a controller that sees it change and reads the
    // lists then reads the lists of this count, not of the one before.
    (void)boardUpdateInProgress_->setValue(settled != seated);
}
