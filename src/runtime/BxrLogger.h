#pragma once

#include "runtime/Log.h"
#include "runtime/String.h"

#include <string>

namespace bxr {
namespace Log {

// printf-style front end of the common library: every message goes to the
// pool's instance of the logger's name, tagged with that name, code 0.
// With arguments the text is a printf format; without, it is printed as it is.
class Logger
{
public:
    explicit Logger(const char* name);

    template <typename... Args>
    void debug(const char* format, const Args&... args) const
    {
        send(::Log::Debug, format, args...);
    }

    template <typename... Args>
    void notice(const char* format, const Args&... args) const
    {
        send(::Log::Notice, format, args...);
    }

    template <typename... Args>
    void error(const char* format, const Args&... args) const
    {
        send(::Log::Error, format, args...);
    }

    // Logs at Error level, then ends the process with SIGABRT.
    template <typename... Args>
    [[noreturn]] void terminate(const char* format, const Args&... args) const
    {
        error(format, args...);
        abortProcess();
    }

    template <typename... Args>
    void terminateIf(bool condition, const char* format, const Args&... args) const
    {
        if (condition) {
            terminate(format, args...);
        }
    }

    const std::string& getName() const { return name_; }

private:
    template <typename... Args>
    void send(::Log::Level level, const char* format, const Args&... args) const
    {
        // Without arguments the text goes out as it is: it never becomes a
        // format of its own. With them it is the caller's literal, handed
        // through this template, which the compiler cannot see.
        if constexpr (sizeof...(Args) == 0) {
            log_->log(level, name_.c_str(), 0, "%s", format);
        } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            log_->log(level, name_.c_str(), 0, format, passOn(args)...);
#pragma GCC diagnostic pop
        }
    }

    // String objects travel as their text, so that "%s" prints them.
    template <typename T>
    static const T& passOn(const T& value)
    {
        return value;
    }
    static const char* passOn(const std::string& value)
    {
        return value.c_str();
    }
    static const char* passOn(const ::String& value)
    {
        return value.data();
    }

    [[noreturn]] static void abortProcess();

    std::string name_;
    ::Log* log_;
};

}  // namespace Log
}  // namespace bxr
