#include "objecttree/LogSettingsNode.h"

#include "objecttree/PropertyBool.h"
#include "runtime/LockGuard.h"
#include "runtime/LogPool.h"
#include "runtime/StringManipulation.h"
#include "runtime/SystemLog.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace {

// The stdout flag of one log instance. It keeps the instance's name, not the
// instance: an update task removes and deletes its own instance when it ends,
// and every access goes through the pool under its lock, so a removed
// instance reads false and refuses a SET instead of being touched.
class PropertyLog : public PropertyBool
{
public:
    PropertyLog(const std::string& propertyName, const char* instanceName)
        : PropertyBool(propertyName.c_str()), instanceName_(instanceName)
    {}

    [[nodiscard]] Bx3ErrorCodes_t getValue(bool* value) override
    {
        bool enabled = false;
        LogPool::getInstance()->getLoggingToStdOut(instanceName_.c_str(), &enabled);
        if (value != nullptr) {
            *value = enabled;
        }
        return BX3_OK;
    }

    [[nodiscard]] Bx3ErrorCodes_t setValue(bool value) override
    {
        LockGuard guard(getLock());
        bool before = false;
        LogPool* pool = LogPool::getInstance();
        if (!pool->getLoggingToStdOut(instanceName_.c_str(), &before) ||
            !pool->setLoggingToStdOut(instanceName_.c_str(), value)) {
            return BX3_NOT_EXISTS;
        }
        if (before != value) {
            requestUpdate();
        }
        return BX3_OK;
    }

private:
    std::string instanceName_;
};

}  // namespace

LogSettingsNode::MinimalLogLevelProperty::MinimalLogLevelProperty()
    : PropertyText("MinimalLogLevel", nullptr, kMaxLevelTextLength)
{
    setManual("[Debug | Notice | Warning | Error] The minimum log level that saved to the log.");
}

Bx3ErrorCodes_t LogSettingsNode::MinimalLogLevelProperty::setValue(const char* text)
{
    if (text == nullptr || !isValidErrorLevelString(text)) {
        return BX3_INVALID_VALUE;
    }
    const Log::Level level = stringToErrorLevel(text);
    LockGuard guard(getLock());
    SystemLog::setMinimalLogLevel(level);
    // The canonical text: "error" after "Error" is no change to announce.
    return PropertyText::setValue(errorLevelTtoString(level));
}

Bx3ErrorCodes_t LogSettingsNode::MinimalLogLevelProperty::getValue(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    const unsigned int room = size < kLevelTextSize ? size : kLevelTextSize;
    std::snprintf(buffer, room, "%s", errorLevelTtoString(SystemLog::getMinimalLogLevel()));
    return BX3_OK;
}

LogSettingsNode::LogSettingsNode()
    : Bx3Node("LOGSETTINGS"),
      logs_("LOGS"),
      getActiveLogInstances_("GetActiveLogInstances", this,
                             &LogSettingsNode::methodGetActiveLogInstancesCallback, 0)
{
    addChild(&logs_);
    addProperty(&minimalLogLevel_);
    addMethod(&getActiveLogInstances_);
}

LogSettingsNode::~LogSettingsNode()
{
    // The members go before the base: take them out of its tables first.
    removeMethod(&getActiveLogInstances_);
    removeProperty(&minimalLogLevel_);
    removeChild(&logs_);
}

bool LogSettingsNode::isValidErrorLevelString(const std::string& text)
{
    const std::string lower = Helpers::StringManipulation::ToLower(text);
    for (const char* level : kLevelTexts) {
        if (lower == Helpers::StringManipulation::ToLower(level)) {
            return true;
        }
    }
    return false;
}

Log::Level LogSettingsNode::stringToErrorLevel(const std::string& text)
{
    const std::string lower = Helpers::StringManipulation::ToLower(text);
    for (unsigned int i = 0; i < kLevelCount; ++i) {
        if (lower == Helpers::StringManipulation::ToLower(kLevelTexts[i])) {
            return static_cast<Log::Level>(i);
        }
    }
    return Log::Debug;
}

std::string LogSettingsNode::logPropertyName(const char* instanceName)
{
    std::string name = instanceName != nullptr ? instanceName : "";
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || (!std::isalnum(byte) && c != '_')) {
            c = '_';
        }
    }
    return name;
}

Bx3ErrorCodes_t LogSettingsNode::methodGetActiveLogInstancesCallback(ArgumentList*, char* response,
                                                                     unsigned int size)
{
    // A snapshot taken under the pool's lock; only the names are used.
    for (const auto& entry : LogPool::getInstance()->getAllLogs()) {
        const std::string propertyName = logPropertyName(entry.first.c_str());
        // Two instance names that map to one property name: the first stays.
        if (propertyName.empty() || logs_.getPropertyPointer(propertyName.c_str()) != nullptr) {
            continue;
        }
        logs_.addProperty(std::make_shared<PropertyLog>(propertyName, entry.first.c_str()));
    }
    if (response != nullptr && size > 0) {
        response[0] = '\0';
    }
    return BX3_OK;
}
