#pragma once

#include "update/TaskView.h"
#include "update/UpdateManager.h"

#include <map>
#include <memory>

class Bx3Node;

// A node under the parent for every task the update manager accepts, named
// after the task, and a TaskView over it. Entries stay after their task
// ends. No lock of its own: taskAdded fires under the update manager's
// lock, which serialises onTaskAdded.
class TaskViewManager
{
public:
    TaskViewManager(std::shared_ptr<UpdateManager> updateManager,
                    std::shared_ptr<Bx3Node> parentNode);
    virtual ~TaskViewManager();
    TaskViewManager(const TaskViewManager&) = delete;
    TaskViewManager& operator=(const TaskViewManager&) = delete;

    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    void onTaskAdded(std::shared_ptr<Task const> task);

private:
    std::shared_ptr<UpdateManager> updateManager_;
    std::shared_ptr<Bx3Node> parentNode_;
    std::map<std::shared_ptr<Task const>, std::shared_ptr<TaskView>> views_;
};
