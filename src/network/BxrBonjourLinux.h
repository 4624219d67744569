#pragma once

#include "network/BxrAvahiService.h"

#include <memory>
#include <string>

class BxrAvahiClient;
class BxrAvahiClientEntryGroup;
class Log;

namespace Uid2 {
class Uid;
}

// The device's DNS-SD publication: the control service "_bxr3._tcp" on the
// BX3 port, named after the product and the serial number (or the SoC's
// unique id), with the device label, MAC, part number and remote-IP support
// as TXT entries, and the mDNS host name from the host-name store. It
// follows later changes of the label and of the host name.
class BxrBonjourLinux
{
public:
    static constexpr const char* kServiceType = "_bxr3._tcp";
    static constexpr unsigned short kPort = 6107;
    static constexpr const char* kServicePrefix = "ZARN-QD24K ";
    static constexpr const char* kHostPrefix = "brennix-";
    static constexpr const char* kUserNamespace = "/var/run/netns/user";
    static constexpr const char* kHostnameProgram = "/bin/hostname";

    BxrBonjourLinux();
    // Leaves both events, then deletes the client, which stops the poll's
    // thread and deletes the group and its service.
    ~BxrBonjourLinux();
    BxrBonjourLinux(const BxrBonjourLinux&) = delete;
    BxrBonjourLinux& operator=(const BxrBonjourLinux&) = delete;

    // Once, on the main thread during set-up; the record is only read here.
    void init(const std::string& interfaceName, const Uid2::Uid* identity);

    // On the thread that changed them (the command thread after a SET).
    void onDeviceLabelChanged(const std::string& label);
    void onHostNameChanged(const std::string& name);

private:
    std::unique_ptr<BxrAvahiClient> client_;
    // Owned by the client once published, by the group once added.
    BxrAvahiClientEntryGroup* group_ = nullptr;
    BxrAvahiService* service_ = nullptr;
    BxrAvahiService::TextField labelField_;
    Log* log_;
    // False when the client could not be made: nothing reaches avahi then.
    bool avahiReady_ = false;
    bool subscribed_ = false;
};
