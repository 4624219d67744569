/*
 * Turns taskAdded events into one named child node and one view per task.
 */
#include "update/TaskViewManager.h"

#include "objecttree/Bx3Node.h"

TaskViewManager::TaskViewManager(std::shared_ptr<UpdateManager> updateManager,
                                 std::shared_ptr<Bx3Node> parentNode)
    : updateManager_(std::move(updateManager)), parentNode_(std::move(parentNode))
{
    updateManager_->taskAdded.addDelegate<TaskViewManager, &TaskViewManager::onTaskAdded>(this);
}

TaskViewManager::~TaskViewManager()
{
    updateManager_->taskAdded.removeDelegate<TaskViewManager, &TaskViewManager::onTaskAdded>(this);
}

void TaskViewManager::onTaskAdded(std::shared_ptr<Task const> task)
{
    // The key is the pointer, not the name: the same task announced twice is skipped, while a
    // later task of the same board gets its own node and view.
    if (task == nullptr || views_.count(task) > 0) {
        return;
    }
    auto node = std::make_shared<Bx3Node>(task->getTaskName().c_str());
    parentNode_->addChildNode(node);
    views_.emplace(task, std::make_shared<TaskView>(task, node));
}
