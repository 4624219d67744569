/*
 * Forwards a remote method's manual and call to the board through the sub-node that owns it, kept
 * alive by a shared reference for as long as the method proxy exists.
 */
#include "boards/MountedNode.h"

#include "objecttree/ArgumentList.h"

using MountedMethod = MountedNode::MountedMethod;

MountedMethod::MountedMethod(const char* methodName, std::shared_ptr<MountedSubNode> owner)
    : Method(kName), owner_(std::move(owner)), methodName_(methodName)
{
    setParentNode(owner_.get());
}

MountedMethod::~MountedMethod() = default;

unsigned int MountedMethod::getArgumentCount() const
{
    // The board splits the arguments itself.
    return 1;
}

const char* MountedMethod::getManual() const
{
    // After an error the last manual fetched stays.
    String manual;
    // Fetched before the lock is taken, so a slow board holds up nobody on manualMutex_. A later
    // successful fetch may invalidate the pointer returned here.
    const bool fetched = owner_->getManual(MANUAL_METHOD, methodName_.data(), manual) == BX3_OK;
    std::lock_guard<std::mutex> guard(manualMutex_);
    if (fetched) {
        manual_ = manual;
    }
    return manual_.data();
}

Bx3ErrorCodes_t MountedMethod::call(ArgumentList* arguments, char* result, unsigned int size)
{
    // Elements "1" and "2" are sent as "1,2"; null or empty arguments give an empty text.
    String text;
    if (arguments != nullptr) {
        for (unsigned int i = 0; i < arguments->getElementCount(); ++i) {
            if (i != 0) {
                text.append(',');
            }
            text.append(arguments->getElement(i));
        }
    }
    return owner_->callMethod(methodName_.data(), text.data(), result, size);
}
