/*
 * Appends time-stamped text to a log file per board while that board's switch file exists. Both
 * paths are built from the device's id at each call, and nothing but the device pointer is kept
 * between calls.
 */
#include "boards/CommunicationLogger.h"

#include "boards/ConnectableDevice.h"
#include "runtime/SystemRoot.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

CommunicationLogger::CommunicationLogger(ConnectableDevice* device) : device_(device) {}

std::string CommunicationLogger::getSwitchPath() const
{
    return bxr::SystemRoot::resolve(std::string(kLogFolder) + device_->getId() + ".enable");
}

std::string CommunicationLogger::getLogPath() const
{
    return bxr::SystemRoot::resolve(std::string(kLogFolder) + device_->getId() + ".log");
}

bool CommunicationLogger::isEnabled() const
{
    return ::access(getSwitchPath().c_str(), F_OK) == 0;
}

void CommunicationLogger::create() const
{
    if (!isEnabled()) {
        return;
    }
    // Mode "w" empties an existing file or creates a new one; a failed open is passed over.
    if (FILE* file = std::fopen(getLogPath().c_str(), "we")) {
        std::fclose(file);
    }
}

void CommunicationLogger::log(const char* format, ...) const
{
    if (!isEnabled()) {
        return;
    }
    // Close-on-exec: a program the daemon starts meanwhile never inherits it.
    FILE* file = std::fopen(getLogPath().c_str(), "ae");
    if (file == nullptr) {
        return;
    }
    char time[kTimeTextSize];
    generateTimeString(time, sizeof(time));
    std::fprintf(file, "%s ", time);
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fclose(file);
}

void CommunicationLogger::generateTimeString(char* buffer, std::size_t size)
{
    if (size == 0) {
        return;
    }
    // Terminated first, so that a failed localtime_r leaves an empty text and log still has a
    // valid string to print.
    buffer[0] = '\0';
    const std::time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(buffer, size, "%H:%M:%S", &local);
    }
}
