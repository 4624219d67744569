/*
 * Mirrors the progress of one task into read-only properties of a board's node. setTask drops the
 * previous task, resets the values and subscribes to the new task's events; from then on each
 * handler copies one piece of news into its property. clearTask ends the subscription but leaves
 * the values. The view holds a shared pointer to the task in between, so the task it must
 * unsubscribe from still exists.
 */
#include "update/FirmwareUpdateView.h"

#include "objecttree/Bx3Node.h"

namespace {

// Read-only does not stop this view, which goes on writing through setValue.
std::shared_ptr<PropertyText> readOnlyText(const char* name, unsigned int length)
{
    auto property = std::make_shared<PropertyText>(name, "", length);
    property->setReadOnly(true);
    return property;
}

std::shared_ptr<PropertyInteger> readOnlyInteger(const char* name)
{
    auto property = std::make_shared<PropertyInteger>(name, 0);
    property->setReadOnly(true);
    return property;
}

}  // namespace

// The view keeps its own shared pointers to the properties, so the handlers write to them directly
// and the node itself need not be kept.
FirmwareUpdateView::FirmwareUpdateView(const std::shared_ptr<Bx3Node>& node)
    : ipAddress_(readOnlyText("IpAddress", kTextLength)),
      deviceInformations_(readOnlyText("DeviceInformations", kTextLength)),
      numberOfSteps_(readOnlyInteger("NumberOfSteps")),
      finishedSteps_(readOnlyInteger("FinishedSteps")),
      stepName_(readOnlyText("StepName", kTextLength)),
      stepState_(readOnlyText("StepState", kTextLength)),
      stepStatusMessage_(readOnlyText("StepStatusMessage", kStatusLength))
{
    node->addProperty(ipAddress_);
    node->addProperty(deviceInformations_);
    node->addProperty(numberOfSteps_);
    node->addProperty(finishedSteps_);
    node->addProperty(stepName_);
    node->addProperty(stepState_);
    node->addProperty(stepStatusMessage_);
}

// The task's events hold a bare pointer to this view and would call into a destroyed object if it
// stayed subscribed.
FirmwareUpdateView::~FirmwareUpdateView()
{
    clearTask();
}

void FirmwareUpdateView::setTask(const std::shared_ptr<Task const>& task)
{
    if (task == nullptr) {
        return;
    }
    // Unsubscribes from the old task first, so that a late event of it cannot write among the new
    // task's values.
    clearTask();
    task_ = std::const_pointer_cast<Task>(task);
    // Plain texts, integers and bools: a value is always taken (a text cut to its length).
    (void)ipAddress_->setValue(task_->getIpAddress().getAsString().c_str());
    (void)deviceInformations_->setValue("");
    (void)numberOfSteps_->setValue(task_->getNumberOfSteps());
    (void)finishedSteps_->setValue(0);
    (void)stepName_->setValue("");
    (void)stepState_->setValue("");
    (void)stepStatusMessage_->setValue("");
    // Last, so that the resets above cannot wipe out something an event has just written. Steps
    // the task already had are covered by the getNumberOfSteps value above, later ones by
    // onStepAdded.
    subscribe(*task_);
}

// May be called repeatedly: without a task it does nothing. The unsubscribing needs the task, so
// the pointer is released after it.
void FirmwareUpdateView::clearTask()
{
    if (task_ == nullptr) {
        return;
    }
    unsubscribe(*task_);
    task_.reset();
}

void FirmwareUpdateView::subscribe(Task& task)
{
    task.stepAdded.addDelegate<FirmwareUpdateView, &FirmwareUpdateView::onStepAdded>(this);
    task.nextStep.addDelegate<FirmwareUpdateView, &FirmwareUpdateView::onNextStep>(this);
    task.stepFinished.addDelegate<FirmwareUpdateView, &FirmwareUpdateView::onStepFinished>(this);
    task.stepStateChanged.addDelegate<FirmwareUpdateView, &FirmwareUpdateView::onStepStateChanged>(
        this);
    task.statusMessage.addDelegate<FirmwareUpdateView, &FirmwareUpdateView::onStatusMessage>(this);
    task.deviceIdentified.addDelegate<FirmwareUpdateView, &FirmwareUpdateView::onDeviceIndentified>(
        this);
}

// Must name the same six events as subscribe; one left out would keep calling this view after
// clearTask.
void FirmwareUpdateView::unsubscribe(Task& task)
{
    task.stepAdded.removeDelegate<FirmwareUpdateView, &FirmwareUpdateView::onStepAdded>(this);
    task.nextStep.removeDelegate<FirmwareUpdateView, &FirmwareUpdateView::onNextStep>(this);
    task.stepFinished.removeDelegate<FirmwareUpdateView, &FirmwareUpdateView::onStepFinished>(this);
    task.stepStateChanged
        .removeDelegate<FirmwareUpdateView, &FirmwareUpdateView::onStepStateChanged>(this);
    task.statusMessage.removeDelegate<FirmwareUpdateView, &FirmwareUpdateView::onStatusMessage>(
        this);
    task.deviceIdentified
        .removeDelegate<FirmwareUpdateView, &FirmwareUpdateView::onDeviceIndentified>(this);
}

// The view's properties are plain texts and integers: every set below is
// taken (a text cut to its length). The delegates of the task events take
// their pointers by value.
// NOLINTBEGIN(performance-unnecessary-value-param)
void FirmwareUpdateView::onStepAdded(std::shared_ptr<Step const>, std::shared_ptr<Task const> task)
{
    (void)numberOfSteps_->setValue(task->getNumberOfSteps());
}

// Only the name changes here; state and message keep the previous step's texts until their own
// events arrive.
void FirmwareUpdateView::onNextStep(std::shared_ptr<Step const> step, std::shared_ptr<Task const>)
{
    (void)stepName_->setValue(step->getName());
}

// The figure is the task's own position rather than a count kept here, so it does not depend on
// having seen each earlier event.
void FirmwareUpdateView::onStepFinished(std::shared_ptr<Step const>,
                                        std::shared_ptr<Task const> task)
{
    (void)finishedSteps_->setValue(task->getNumberOfCurrentStep());
}
// NOLINTEND(performance-unnecessary-value-param)

void FirmwareUpdateView::onStepStateChanged(const std::string& text)
{
    (void)stepState_->setValue(text.c_str());
}

// This property has the larger limit: of a 300-character message 256 remain, where the other texts
// keep 64.
void FirmwareUpdateView::onStatusMessage(const std::string& text)
{
    (void)stepStatusMessage_->setValue(text.c_str());
}

// setTask empties this text, so a device named here belongs to the current task and not to the one
// before.
void FirmwareUpdateView::onDeviceIndentified(const std::string& text)
{
    (void)deviceInformations_->setValue(text.c_str());
}
