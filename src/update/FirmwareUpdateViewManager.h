#pragma once

#include "boards/FirmwareUpdateViewManagerInterface.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"
#include "runtime/Mutex.h"
#include "runtime/TimerService.h"
#include "update/FirmwareUpdateView.h"
#include "update/Task.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Board;
class BoardNode;
class FirmwareUpdateManager;

// /SYS/UPDATE: the boards counted by state (recounted every second), the
// ids in the states that matter for updates, and the step progress over
// all tasks since start. Gives every board an "UPDATE" node of its own.
//
// Lock order: the mutex, then a task event's lock (adding and removing
// handlers), then the status lock; onStepFinished runs under its task
// event's lock and takes the status lock alone.
class FirmwareUpdateViewManager : public Bx3Node,
                                  public TimerService::CallbackInterface,
                                  public FirmwareUpdateViewManagerInterface
{
public:
    static constexpr unsigned int kTextLength = 64;
    static constexpr unsigned int kTickMs = 1000;

    // Registers with the board manager's timer service; the front outlives
    // the view manager.
    explicit FirmwareUpdateViewManager(FirmwareUpdateManager& updateManager);
    ~FirmwareUpdateViewManager() override;

    void addBoard(Board* board, std::shared_ptr<BoardNode> boardNode) override;

    // NOLINTBEGIN(performance-unnecessary-value-param)
    void onTaskAdded(std::shared_ptr<Task const> task);
    void onTaskFinished(std::shared_ptr<Task const> task, Task::ExitStatus exitStatus);
    void onStepFinished(std::shared_ptr<Step const> step, std::shared_ptr<Task const> task);
    // NOLINTEND(performance-unnecessary-value-param)
    void tick() override;

private:
    // Under the mutex: the first board (in map order) with the address.
    FirmwareUpdateView* findView(const IpV4Address& address) const;
    // Adds to the step counts and shows them, under the status lock.
    void countSteps(uint32_t added, uint32_t finished);

    FirmwareUpdateManager& updateManager_;
    TimerService* timerService_;
    Mutex mutex_;
    std::map<Board*, std::shared_ptr<FirmwareUpdateView>> views_;
    // The tasks whose step ends are counted: a task may outlive this node
    // (the update manager goes later and stops its tasks then).
    std::vector<std::shared_ptr<Task const>> watched_;
    // Guards the step counts and the writing of their text.
    Mutex statusMutex_;
    uint32_t allSteps_ = 0;
    uint32_t finishedSteps_ = 0;
    std::shared_ptr<PropertyBool> boardUpdateInProgress_;
    std::shared_ptr<PropertyText> boardUpdateStatus_;
    std::shared_ptr<PropertyText> boardsInSeatedState_;
    std::shared_ptr<PropertyText> boardsInOperationalState_;
    std::shared_ptr<PropertyText> boardsInErrorState_;
    std::shared_ptr<PropertyText> boardsInUpdateState_;
    std::shared_ptr<PropertyText> boardsInReviveState_;
    std::shared_ptr<PropertyInteger> numberOfBoards_;
};
