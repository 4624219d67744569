#pragma once

#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"
#include "update/Task.h"

#include <memory>
#include <string>

class Bx3Node;

// Fills one board's "UPDATE" node with the progress of its current task.
// Between tasks it keeps the last task's values.
class FirmwareUpdateView
{
public:
    static constexpr unsigned int kTextLength = 64;
    static constexpr unsigned int kStatusLength = 256;

    explicit FirmwareUpdateView(const std::shared_ptr<Bx3Node>& node);
    ~FirmwareUpdateView();
    FirmwareUpdateView(const FirmwareUpdateView&) = delete;
    FirmwareUpdateView& operator=(const FirmwareUpdateView&) = delete;

    // A null task changes nothing. Called before the task's thread starts.
    void setTask(const std::shared_ptr<Task const>& task);
    // Called after the task's thread has ended; the values stay.
    void clearTask();

    // NOLINTBEGIN(performance-unnecessary-value-param)
    void onStepAdded(std::shared_ptr<Step const> step, std::shared_ptr<Task const> task);
    void onNextStep(std::shared_ptr<Step const> step, std::shared_ptr<Task const> task);
    void onStepFinished(std::shared_ptr<Step const> step, std::shared_ptr<Task const> task);
    // NOLINTEND(performance-unnecessary-value-param)
    void onStepStateChanged(const std::string& text);
    void onStatusMessage(const std::string& text);
    void onDeviceIndentified(const std::string& text);

private:
    void subscribe(Task& task);
    void unsubscribe(Task& task);

    // The events are the task's observable side: subscribing changes no
    // state of the task, so a task handed out as const is subscribed to.
    std::shared_ptr<Task> task_;
    std::shared_ptr<PropertyText> ipAddress_;
    std::shared_ptr<PropertyText> deviceInformations_;
    std::shared_ptr<PropertyInteger> numberOfSteps_;
    std::shared_ptr<PropertyInteger> finishedSteps_;
    std::shared_ptr<PropertyText> stepName_;
    std::shared_ptr<PropertyText> stepState_;
    std::shared_ptr<PropertyText> stepStatusMessage_;
};
