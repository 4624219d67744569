/*
 * Mirrors the properties of one remote node as local text properties. init reads the remote list
 * once, makes a copy for each name the node does not have yet and then subscribes; from then on
 * onPropertyChange writes the incoming values into those copies. copies_ refers to them only
 * weakly, and copiesMutex_ is released before the tree or a copy is called.
 */
#include "boards/CachedMountedNode.h"

#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/PropertyText.h"

#include <vector>

namespace {

// The value a copy holds: its first kCopyLength characters, so that a
// change beyond them is no change.
std::string cut(const std::string& value)
{
    // A shorter or empty value comes back whole; of 70 characters the first 64 remain.
    return value.substr(0, CachedMountedNode::kCopyLength);
}

}  // namespace

CachedMountedNode::CachedMountedNode(const char* name, MountedDevice* device,
                                     const char* remotePath)
    : Bx3Node(name),
      device_(device),
      remote_(device != nullptr ? device->getRemoteNodePointer(remotePath) : nullptr),
      remotePath_(remotePath),
      remotePathText_(Bx3CommandGenerator::remotePath(remotePath).data())
{}

CachedMountedNode::~CachedMountedNode()
{
    deinit();
}

bool CachedMountedNode::init()
{
    PropertyDescriptorList remote;
    if (!remote_ || remote_->getPropertyList(&remote) != BX3_OK) {
        return false;
    }
    for (unsigned int i = 0; i < remote.getPropertyCount(); ++i) {
        const PropertyDescriptor* descriptor = remote.getPropertyDescriptorByIndex(i);
        // A second init without removeCopies finds the earlier copies here and leaves them, with
        // the values they have.
        if (getPropertyPointer(descriptor->name)) {
            continue;
        }
        auto copy = std::make_shared<PropertyText>(descriptor->name, nullptr, kCopyLength);
        (void)copy->setValue(cut(descriptor->value).c_str());  // a text is always taken
        copy->setReadOnly(descriptor->readOnly);
        {
            std::lock_guard<std::mutex> guard(copiesMutex_);
            copies_[descriptor->name] = copy;
        }
        addProperty(std::static_pointer_cast<Property>(copy));
    }
    // No update is asked for, as the list above has just brought the values. device_ cannot be
    // null here: remote_ would be null too.
    device_->subscribe(remotePathText_, this, false);
    return true;
}

void CachedMountedNode::deinit()
{
    if (device_ != nullptr) {
        device_->unSubscribe(this);
    }
}

void CachedMountedNode::removeCopies()
{
    // Swapped out first, so that a change arriving during the removal finds no copy to write to.
    std::map<std::string, std::weak_ptr<PropertyText>> copies;
    {
        std::lock_guard<std::mutex> guard(copiesMutex_);
        copies.swap(copies_);
    }
    for (auto& entry : copies) {
        std::shared_ptr<PropertyText> copy = entry.second.lock();
        if (copy) {
            removeProperty(std::static_pointer_cast<Property>(copy));
        }
    }
}

void CachedMountedNode::onPropertyChange(const std::string&, const std::string& property,
                                         const std::string& value, MountedDevice*)
{
    std::shared_ptr<PropertyText> copy;
    {
        std::lock_guard<std::mutex> guard(copiesMutex_);
        auto found = copies_.find(property);
        if (found != copies_.end()) {
            copy = found->second.lock();
        }
    }
    // A property the board added after init is not followed.
    if (copy) {
        const std::string text = cut(value);
        // Cut to the copy's length: a text it always takes.
        (void)copy->readValueFromString(text.c_str(), static_cast<unsigned int>(text.size() + 1));
    }
}
