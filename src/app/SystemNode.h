#pragma once

#include "objecttree/Bx3Node.h"

#include <atomic>
#include <memory>

class ArgumentList;
class PropertyText;

// /SYS: the build's identity and the three requests that end the daemon.
// The methods only record a request; the main loop carries it out. A request
// stays recorded for the rest of the process.
class SystemNode : public Bx3Node
{
public:
    static constexpr unsigned int kTextLength = 64;

    SystemNode();
    ~SystemNode() override;

    bool isRestartRequired() const { return restartRequired_.load(); }
    bool isSoftResetRequired() const { return softResetRequired_.load(); }
    bool isFactoryResetRequired() const { return factoryResetRequired_.load(); }

    // The compiler that built the program, "major.minor.patch".
    static const char* compilerVersion();

private:
    [[nodiscard]] Bx3ErrorCodes_t factoryDefaults(ArgumentList* arguments, char* result,
                                                  unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t softReset(ArgumentList* arguments, char* result,
                                            unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t reset(ArgumentList* arguments, char* result, unsigned int size);

    // Written by the command thread, read by the main loop.
    std::atomic<bool> restartRequired_{false};
    std::atomic<bool> softResetRequired_{false};
    std::atomic<bool> factoryResetRequired_{false};
};
