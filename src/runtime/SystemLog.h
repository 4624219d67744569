#pragma once

#include "runtime/Log.h"
#include "runtime/Mutex.h"

#include <ctime>
#include <string>

class UnixDomainSocket;

// Sends every message as one syslog datagram, or, while the instance's
// stdout flag is set, prints it as a coloured line instead.
class SystemLog : public Log
{
public:
    // Syslog datagrams are cut to this size, terminator included.
    static constexpr unsigned kDatagramSize = 256;
    static constexpr unsigned kFacilityLocal0 = 128;
    static constexpr unsigned kFacilityLocal7 = 184;

    // The socket is shared by all instances and owned by the pool; facility
    // is already shifted (kFacilityLocal0, kFacilityLocal7).
    SystemLog(UnixDomainSocket* socket, const char* name, unsigned int facility);

    void log(Level level, const char* tag, unsigned int code, const char* format, ...) override
        __attribute__((format(printf, 5, 6)));

    const char* getName() const { return name_.c_str(); }
    unsigned int getFacility() const { return facility_; }

    static void setMinimalLogLevel(const Log::Level& level);
    static Log::Level getMinimalLogLevel();

    // Builds the datagram text for a message sent at `now` by process `pid`
    // and returns the number of bytes to send: the text, or the whole
    // buffer (ending in its terminator) when the text did not fit.
    static unsigned formatDatagram(char (&buffer)[kDatagramSize], unsigned int facility, time_t now,
                                   const char* name, int pid, Level level, const char* tag,
                                   unsigned int code, const char* format, va_list args)
        __attribute__((format(printf, 9, 0)));

    // Messages below this level are dropped; shared by every instance.
    static std::atomic<int> minimalLogLevel;

private:
    Mutex output_;
    UnixDomainSocket* socket_;
    std::string name_;
    unsigned int facility_;
};
