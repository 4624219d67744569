#pragma once

#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"
#include "update/Task.h"

#include <memory>
#include <string>

class Bx3Node;

// Fills one task's node with its progress; keeps the task alive. Nothing
// in the daemon builds one: the boards' "UPDATE" nodes show the same.
class TaskView
{
public:
    static constexpr unsigned int kTextLength = 64;
    static constexpr unsigned int kStatusLength = 256;

    TaskView(const std::shared_ptr<Task const>& task, const std::shared_ptr<Bx3Node>& node);
    // The node is left where it is.
    virtual ~TaskView();
    TaskView(const TaskView&) = delete;
    TaskView& operator=(const TaskView&) = delete;

    // NOLINTBEGIN(performance-unnecessary-value-param)
    void onStepAdded(std::shared_ptr<Step const> step, std::shared_ptr<Task const> task);
    void onNextStep(std::shared_ptr<Step const> step, std::shared_ptr<Task const> task);
    // NOLINTEND(performance-unnecessary-value-param)
    void onStepStateChanged(const std::string& text);
    void onStatusMessage(const std::string& text);
    void onDeviceIndentified(const std::string& text);

private:
    // Subscribing to a task's events changes no state of the task.
    std::shared_ptr<Task> task_;
    std::shared_ptr<PropertyText> ipAddress_;
    std::shared_ptr<PropertyText> deviceInformations_;
    std::shared_ptr<PropertyInteger> numberOfSteps_;
    std::shared_ptr<PropertyText> currentStep_;
    std::shared_ptr<PropertyText> stepName_;
    std::shared_ptr<PropertyText> stepState_;
    std::shared_ptr<PropertyText> stepStatusMessage_;
};
