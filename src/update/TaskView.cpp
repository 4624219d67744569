/*
 * Mirrors one task's progress into properties hung on an object tree node. The constructor fills
 * the properties with what the task already knows, adds them to the node and then subscribes to
 * the task's events; from there each handler turns one event into new property values. Handlers
 * run on the thread that raises the event, which for step progress is the task's own.
 */
#include "update/TaskView.h"

#include "objecttree/Bx3Node.h"

namespace {

std::shared_ptr<PropertyText> readOnlyTaskText(const char* name, unsigned int length)
{
    auto property = std::make_shared<PropertyText>(name, "", length);
    property->setReadOnly(true);
    return property;
}

}  // namespace

// The events are non-const members of the task, so subscribing through a pointer to const needs
// the cast.
TaskView::TaskView(const std::shared_ptr<Task const>& task, const std::shared_ptr<Bx3Node>& node)
    : task_(std::const_pointer_cast<Task>(task)),
      ipAddress_(readOnlyTaskText("IpAddress", kTextLength)),
      deviceInformations_(readOnlyTaskText("DeviceInformations", kTextLength)),
      numberOfSteps_(std::make_shared<PropertyInteger>("NumberOfSteps", 0)),
      currentStep_(readOnlyTaskText("CurrentStep", kTextLength)),
      stepName_(readOnlyTaskText("StepName", kTextLength)),
      stepState_(readOnlyTaskText("StepState", kTextLength)),
      stepStatusMessage_(readOnlyTaskText("StepStatusMessage", kStatusLength))
{
    // Steps added before this view existed raised stepAdded unheard, so the count is read once
    // here; later additions arrive through onStepAdded.
    numberOfSteps_->setReadOnly(true);
    // Plain texts, integers and bools: a value is always taken (a text cut to its length).
    (void)ipAddress_->setValue(task_->getIpAddress().getAsString().c_str());
    (void)numberOfSteps_->setValue(task_->getNumberOfSteps());
    node->addProperty(ipAddress_);
    node->addProperty(deviceInformations_);
    node->addProperty(numberOfSteps_);
    node->addProperty(currentStep_);
    node->addProperty(stepName_);
    node->addProperty(stepState_);
    node->addProperty(stepStatusMessage_);
    // Subscribed last, since a handler may write to the properties as soon as it is registered.
    // stepFinished is left out, so StepName and CurrentStep go on showing the last step taken
    // after the task ends.
    task_->stepAdded.addDelegate<TaskView, &TaskView::onStepAdded>(this);
    task_->nextStep.addDelegate<TaskView, &TaskView::onNextStep>(this);
    task_->stepStateChanged.addDelegate<TaskView, &TaskView::onStepStateChanged>(this);
    task_->statusMessage.addDelegate<TaskView, &TaskView::onStatusMessage>(this);
    task_->deviceIdentified.addDelegate<TaskView, &TaskView::onDeviceIndentified>(this);
}

// The delegates are bound to this object, so they are removed while task_ still holds the task.
TaskView::~TaskView()
{
    task_->deviceIdentified.removeDelegate<TaskView, &TaskView::onDeviceIndentified>(this);
    task_->statusMessage.removeDelegate<TaskView, &TaskView::onStatusMessage>(this);
    task_->stepStateChanged.removeDelegate<TaskView, &TaskView::onStepStateChanged>(this);
    task_->nextStep.removeDelegate<TaskView, &TaskView::onNextStep>(this);
    task_->stepAdded.removeDelegate<TaskView, &TaskView::onStepAdded>(this);
}

// The view's properties are plain texts and integers: every set below is
// taken (a text cut to its length). The delegates of the task events take
// their pointers by value.
// NOLINTBEGIN(performance-unnecessary-value-param)
void TaskView::onStepAdded(std::shared_ptr<Step const>, std::shared_ptr<Task const> task)
{
    (void)numberOfSteps_->setValue(task->getNumberOfSteps());
}

// The run loop advances its counter before raising nextStep, so the position counts from one: the
// first of two steps gives "1/2", the second "2/2".
void TaskView::onNextStep(std::shared_ptr<Step const> step, std::shared_ptr<Task const> task)
{
    (void)stepName_->setValue(step->getName());
    (void)currentStep_->setValue((std::to_string(task->getNumberOfCurrentStep()) + "/" +
                                  std::to_string(task->getNumberOfSteps()))
                                     .c_str());
}
// NOLINTEND(performance-unnecessary-value-param)

void TaskView::onStepStateChanged(const std::string& text)
{
    (void)stepState_->setValue(text.c_str());
}

void TaskView::onStatusMessage(const std::string& text)
{
    (void)stepStatusMessage_->setValue(text.c_str());
}

// The text stays across steps until another identification replaces it.
void TaskView::onDeviceIndentified(const std::string& text)
{
    (void)deviceInformations_->setValue(text.c_str());
}
