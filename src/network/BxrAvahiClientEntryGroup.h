#pragma once

#include "runtime/ErrorCode.h"

#include <avahi-client/publish.h>

#include <list>
#include <string>

class BxrAvahiClient;
class BxrAvahiService;
class Log;

// One avahi entry group: the services published together under one service
// name on one interface (IPv4 only). A name collision renames the group
// with avahi's alternative name, which it keeps for the rest of the process.
//
// Every operation runs with the client's poll lock held: from the poll's
// callbacks, or behind a BxrAvahiClient::PollLock.
class BxrAvahiClientEntryGroup
{
public:
    // The client is not owned and outlives the group. An empty or unknown
    // interface name publishes on every interface.
    BxrAvahiClientEntryGroup(BxrAvahiClient* client, const std::string& serviceName,
                             const std::string& interfaceName);
    // Deletes its services and frees the avahi group.
    ~BxrAvahiClientEntryGroup();
    BxrAvahiClientEntryGroup(const BxrAvahiClientEntryGroup&) = delete;
    BxrAvahiClientEntryGroup& operator=(const BxrAvahiClientEntryGroup&) = delete;

    // Only while not configured: the service (owned from here on) is added
    // once, or taken out again (owned by the caller once more).
    void addService(BxrAvahiService* service);
    void removeService(BxrAvahiService* service);

    // Adds every service and commits; 0 also when the group is registering
    // or established already, 2 when avahi refused (logged). A group reset
    // since is created anew, whatever state avahi last signalled for it.
    [[nodiscard]] ErrorCode createServices();
    // New TXT records for an established group: 0, 1 when the group is not
    // established (nothing changes), 3 when avahi refused (logged).
    [[nodiscard]] ErrorCode updateGroup();
    // Withdraws the services; the group can be committed again.
    void resetGroup() const;

    std::string getServiceGroupName() const { return serviceName_; }
    void setConfigured(bool configured) { configured_ = configured; }
    bool isConfigured() const { return configured_; }
    AvahiEntryGroup* getAvahiEntryGroup() const { return avahiEntryGroup_; }
    // The interface's index, or -1 (AVAHI_IF_UNSPEC) for an empty or unknown name.
    int getEthernetInterfaceIndex() const;

    void avahiClientEntryGroupStateHandler(AvahiEntryGroup* group, AvahiEntryGroupState state);
    static void avahiClientEntryGroupCallback(AvahiEntryGroup* group, AvahiEntryGroupState state,
                                              void* userData);

private:
    Log* log_;
    BxrAvahiClient* client_;
    bool configured_ = false;
    std::string serviceName_;
    std::string interfaceName_;
    AvahiEntryGroup* avahiEntryGroup_ = nullptr;
    std::list<BxrAvahiService*> services_;
};
