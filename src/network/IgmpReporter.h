#pragma once

#include "runtime/IpV4Address.h"

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class Log;

// Unsolicited IGMP membership reports for one group, sent through a raw
// IPv4 socket with an IP header of its own (Router Alert option). The
// remote IP listener sends a version 2 report on every turn while it is a
// member, so switches on the user network keep forwarding the group.
class IgmpReporter
{
public:
    enum IgmpVersion { Version2 = 2, Version3 = 3 };

    static constexpr size_t kIpHeaderSize = 24;
    static constexpr size_t kVersion2Size = kIpHeaderSize + 8;
    static constexpr size_t kVersion3Size = kIpHeaderSize + 16;
    // Carried in the socket address; a raw socket ignores it.
    static constexpr unsigned short kPort = 37421;

    // The namespace path is not owned and may be null.
    IgmpReporter(IpV4Address group, const char* namespacePath);

    // 0, -1 without root, else the error number of the failing call.
    template <IgmpVersion V>
    int reportMembership()
    {
        return sendReport(V);
    }
    int sendRawPacket(const sockaddr_in& destination, const void* packet, size_t length);
    // The interface the reports leave by (its index; 0, the start, lets the
    // routing table choose). Given, a report needs no route to the group:
    // the listener sets the interface it joined on. Any thread.
    void setInterfaceIndex(int index) { interfaceIndex_ = index; }

    // The whole packet of a report with the given identification.
    static std::vector<uint8_t> buildReport(IgmpVersion version, IpV4Address group,
                                            uint16_t identification);
    // RFC 1071 over the bytes in memory order; a trailing odd byte counts
    // as a word with a zero second byte. Stored as is, it reads right on
    // the wire.
    static uint16_t calculateChecksum(const void* data, size_t length);

private:
    int sendReport(IgmpVersion version);

    Log* log_;
    IpV4Address group_;
    const char* namespacePath_;
    std::atomic<int> interfaceIndex_{0};
};
