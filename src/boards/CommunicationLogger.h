#pragma once

#include <cstddef>
#include <string>

class ConnectableDevice;

// A board's link traffic as text, in "<folder><board>.log", written only
// while the switch file "<folder><board>.enable" exists: a person turns it
// on for one board by creating that file. The folder lies under the system
// root. Each line opens and closes the file, so the switch takes effect at
// once and nothing is held open.
class CommunicationLogger
{
public:
    // Under the system root (never the working directory).
    static constexpr const char* kLogFolder = "/log/";
    // "%H:%M:%S" and its terminator.
    static constexpr std::size_t kTimeTextSize = 32;

    // Not owned; its getId() names the files.
    explicit CommunicationLogger(ConnectableDevice* device);

    bool isEnabled() const;
    // Empties the log file, when enabled.
    void create() const;
    // The local time, a blank and the formatted text (no line end added),
    // when enabled; a file that cannot be opened is skipped.
    void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    static void generateTimeString(char* buffer, std::size_t size);

    std::string getSwitchPath() const;
    std::string getLogPath() const;

private:
    ConnectableDevice* device_;
};
