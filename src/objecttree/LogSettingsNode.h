#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyText.h"
#include "runtime/Log.h"

#include <string>

class ArgumentList;

// "LOGSETTINGS" under MANAGEMENT: the process-wide minimal level of the
// syslog instances, and under "LOGS" one flag per log instance that turns
// its datagrams into coloured lines on standard output.
class LogSettingsNode : public Bx3Node
{
public:
    // The level texts as shown; input is compared without case.
    static constexpr const char* kLevelTexts[] = {"Debug", "Notice", "Warning", "Error", "Fatal"};
    static constexpr unsigned int kLevelCount = 5;
    // The longest level text with its terminator ("Warning", "Unknown").
    static constexpr unsigned int kLevelTextSize = 8;
    static constexpr unsigned int kMaxLevelTextLength = 64;

    class MinimalLogLevelProperty : public PropertyText
    {
    public:
        MinimalLogLevelProperty();
        // A level name sets the level in force; anything else is 4.
        [[nodiscard]] Bx3ErrorCodes_t setValue(const char* text) override;
        // Always the level in force, whoever set it.
        [[nodiscard]] Bx3ErrorCodes_t getValue(char* buffer, unsigned int size) override;
    };

    LogSettingsNode();
    // Leaves the log pool as it is.
    ~LogSettingsNode() override;

    static bool isValidErrorLevelString(const std::string& text);
    // 0 (Debug) for a text that names no level.
    static Log::Level stringToErrorLevel(const std::string& text);
    template <typename Level>
    static const char* errorLevelTtoString(Level level)
    {
        const int index = static_cast<int>(level);
        return index >= 0 && index < static_cast<int>(kLevelCount) ? kLevelTexts[index] : "Unknown";
    }

    // The property name under "LOGS" for an instance name: the protocol's
    // property names hold only letters, digits and "_", so every other
    // character ("ZARN-Controller") becomes "_".
    static std::string logPropertyName(const char* instanceName);

    // Adds a flag to "LOGS" for every instance not listed yet.
    [[nodiscard]] Bx3ErrorCodes_t methodGetActiveLogInstancesCallback(ArgumentList* arguments,
                                                                      char* response,
                                                                      unsigned int size);

    Bx3Node* getLogsNode() { return &logs_; }

private:
    Bx3Node logs_;
    MinimalLogLevelProperty minimalLogLevel_;
    ObjectMethod<LogSettingsNode> getActiveLogInstances_;
};
