#include "app/DeviceLabel.h"

namespace {
std::unique_ptr<DeviceLabel>& labelStorage()
{
    static std::unique_ptr<DeviceLabel> instance;
    return instance;
}
}  // namespace

DeviceLabel::DeviceLabelProperty::DeviceLabelProperty(DeviceLabel* owner)
    : PropertyText("DeviceLabel", "", DeviceLabel::kMaxLength), owner_(owner)
{
    setManual("[<text>] User configurable label of the device.");
}

Bx3ErrorCodes_t DeviceLabel::DeviceLabelProperty::setValue(const char* text)
{
    const Bx3ErrorCodes_t result = PropertyText::setValue(text);
    if (result == BX3_OK) {
        // The label in effect, not the text as given: a text longer than
        // the limit is cut, and a change that could not be stored is taken
        // back, so listeners never publish a label the device does not have.
        char current[DeviceLabel::kMaxLength + 1];
        (void)PropertyText::getValue(current, sizeof(current));  // a sized buffer is never refused
        owner_->labelChanged(std::string(current));
    }
    return result;
}

DeviceLabel& DeviceLabel::getInstance()
{
    std::unique_ptr<DeviceLabel>& instance = labelStorage();
    if (!instance) {
        instance = std::make_unique<DeviceLabel>();
    }
    return *instance;
}

void DeviceLabel::resetInstance()
{
    labelStorage().reset();
}

DeviceLabel::DeviceLabel() : node_("LABEL"), property_(this)
{
    node_.addProperty(&property_);
}

DeviceLabel::~DeviceLabel()
{
    detach();
    node_.removeProperty(&property_);
}

void DeviceLabel::detach()
{
    if (Bx3Node* parent = node_.getParent()) {
        parent->removeChild(&node_);
    }
}

void DeviceLabel::init(const std::shared_ptr<Bx3Node>& management)
{
    if (management) {
        management->addChild(&node_);
    }
    // Loading goes through the setter, so a stored label fires the event.
    if (property_.load() != BX3_OK) {
        (void)property_.setValue(kDefaultLabel);  // the default is a valid label
        property_.requestUpdate();
    }
}

std::string DeviceLabel::getDeviceLabel()
{
    char text[kMaxLength + 1];
    (void)property_.getValue(text, sizeof(text));  // a sized buffer is never refused
    return text;
}
