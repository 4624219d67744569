/*
 * Keeps one shared debug node and forwards its two persisted switches to a BoardSwitchesInterface.
 * A set runs through the overridden setValue, which lets PropertyBool take the value first and
 * then hands the accepted value to whatever switches_ points to. Values loaded or defaulted in
 * init take the same path. setBoardSwitches itself passes nothing on, so an interface stored after
 * init learns of a switch only at its next set.
 */
#include "app/SystemDebugNode.h"

namespace {
std::shared_ptr<SystemDebugNode>& debugNodeStorage()
{
    static std::shared_ptr<SystemDebugNode> instance;
    return instance;
}
}  // namespace

SystemDebugNode::PropertyAutoUpdate::PropertyAutoUpdate(SystemDebugNode* owner)
    : PropertyBool("AutoUpdateBoards"), owner_(owner)
{
    setManual("[true | false] Disables the auto update function if false.");
}

Bx3ErrorCodes_t SystemDebugNode::PropertyAutoUpdate::setValue(bool value)
{
    const Bx3ErrorCodes_t result = PropertyBool::setValue(value);
    // Read once into a local, so that the null test and the call use the same pointer even if
    // another is stored in between. Without an interface the value is still kept and the answer is
    // PropertyBool's.
    BoardSwitchesInterface* switches = owner_->switches_.load();
    if (result == BX3_OK && switches != nullptr) {
        switches->setAutoUpdateBoards(PropertyBool::getValue());
    }
    return result;
}

SystemDebugNode::PropertyDoNotRevive::PropertyDoNotRevive(SystemDebugNode* owner)
    : PropertyBool("DoNotReviveBoards"), owner_(owner)
{
    setManual("[true | false] Disables the revive function if enabled.");
}

Bx3ErrorCodes_t SystemDebugNode::PropertyDoNotRevive::setValue(bool value)
{
    const Bx3ErrorCodes_t result = PropertyBool::setValue(value);
    BoardSwitchesInterface* switches = owner_->switches_.load();
    if (result == BX3_OK && switches != nullptr) {
        switches->setDoNotReviveBoards(PropertyBool::getValue());
    }
    return result;
}

SystemDebugNode* SystemDebugNode::getInstance()
{
    std::shared_ptr<SystemDebugNode>& instance = debugNodeStorage();
    if (!instance) {
        instance = std::make_shared<SystemDebugNode>();
    }
    return instance.get();
}

void SystemDebugNode::resetInstance()
{
    std::shared_ptr<SystemDebugNode>& instance = debugNodeStorage();
    // Taken out of the tree first; otherwise the parent could keep the old node beside the one the
    // next getInstance makes.
    if (instance && instance->getParent() != nullptr) {
        instance->getParent()->removeChildNode(instance);
    }
    instance.reset();
}

SystemDebugNode::SystemDebugNode()
    : Bx3Node("DEBUG"),
      autoUpdateBoards_(std::make_shared<PropertyDatabaseContainer<PropertyAutoUpdate>>(this)),
      doNotReviveBoards_(std::make_shared<PropertyDatabaseContainer<PropertyDoNotRevive>>(this))
{
    setHidden(true);
}

SystemDebugNode::~SystemDebugNode() = default;

void SystemDebugNode::init(const std::shared_ptr<Property>& a, const std::shared_ptr<Property>& b,
                           const std::shared_ptr<Property>& c)
{
    // A null pin is skipped, so a caller may leave some out.
    for (const std::shared_ptr<Property>& pin : {a, b, c}) {
        if (pin) {
            addProperty(pin);
        }
    }
    addProperty(autoUpdateBoards_);
    addProperty(doNotReviveBoards_);

    // Loading sets the value and so informs the board manager as well; a
    // value set here is stored at once, the property being persisted.
    if (autoUpdateBoards_->load() != BX3_OK) {
        // A bool is always taken; a failed store is logged by the container.
        (void)autoUpdateBoards_->setValue(true);
        autoUpdateBoards_->save();
    }
    // Any failed load ends in the default, not just a missing row.
    if (doNotReviveBoards_->load() != BX3_OK) {
        (void)doNotReviveBoards_->setValue(false);  // as above
        doNotReviveBoards_->save();
    }
}
