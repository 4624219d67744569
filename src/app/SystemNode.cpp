/*
 * Publishes the build's identity as read-only texts and turns three method calls into flags for
 * the main loop. The constructor fills the node through two small helpers; after that, a method
 * call only sets an atomic flag, which is read through the public getters. BX3_OK from these
 * methods therefore means that the request was recorded, not that it was carried out.
 */
#include "app/SystemNode.h"

#include "app/BuildInfo.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyText.h"

namespace {

// Two steps, because # keeps its argument from being expanded: the outer macro expands __GNUC__,
// the inner one quotes the result. Compiler 12.2.0 gives "12" "." "2" "." "0", joined to "12.2.0";
// one step alone would yield the text "__GNUC__".
#define ZARN_STRINGIFY2(x) #x
#define ZARN_STRINGIFY(x) ZARN_STRINGIFY2(x)
constexpr const char* kCompilerVersion = ZARN_STRINGIFY(__GNUC__) "." ZARN_STRINGIFY(
    __GNUC_MINOR__) "." ZARN_STRINGIFY(__GNUC_PATCHLEVEL__);

std::shared_ptr<PropertyText> readOnlyText(const char* name, const char* value, const char* manual)
{
    auto property = std::make_shared<PropertyText>(name, value, SystemNode::kTextLength);
    property->setReadOnly(true);
    property->setManual(manual);
    return property;
}

using SystemMethod = ObjectMethod<SystemNode>;

// The callbacks are private members, so the constructor takes their addresses and passes them in.
std::shared_ptr<SystemMethod> method(const char* name, SystemNode* node,
                                     SystemMethod::Callback callback, const char* manual)
{
    auto bound = std::make_shared<SystemMethod>(name, node, callback, 0);
    bound->setManual(manual);
    return bound;
}

}  // namespace

SystemNode::SystemNode() : Bx3Node("SYS")
{
    addProperty(
        readOnlyText("GitHash", BuildInfo::gitHash,
                     "[<git_hash>] Git hash of the commit which was used at the building."));
    addProperty(readOnlyText("BuildTime", BuildInfo::buildTime,
                             "[<time_of_build>] Build time of the firmware."));
    addProperty(
        readOnlyText("CompilerVersion", kCompilerVersion,
                     "[<major.minor.patch>] Version of the compiler which built the firmware."));

    addMethod(method("factoryDefaults", this, &SystemNode::factoryDefaults,
                     "Restores the factory default state of the ZARN"));
    addMethod(method("softReset", this, &SystemNode::softReset, "Restarts the ZARN software."));
    addMethod(method("reset", this, &SystemNode::reset, "Restarts the ZARN hardware."));
}

SystemNode::~SystemNode() = default;

const char* SystemNode::compilerVersion()
{
    return kCompilerVersion;
}

Bx3ErrorCodes_t SystemNode::factoryDefaults(ArgumentList*, char*, unsigned int)
{
    factoryResetRequired_ = true;
    return BX3_OK;
}

Bx3ErrorCodes_t SystemNode::softReset(ArgumentList*, char*, unsigned int)
{
    softResetRequired_ = true;
    return BX3_OK;
}

Bx3ErrorCodes_t SystemNode::reset(ArgumentList*, char*, unsigned int)
{
    // Kept apart from softResetRequired_, so the main loop can tell the two restarts from each
    // other.
    restartRequired_ = true;
    return BX3_OK;
}
