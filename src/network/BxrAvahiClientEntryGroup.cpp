/*
 * Publishes a list of services under one service name on one network interface, through an avahi
 * entry group that is made on first use and kept until destruction. BxrAvahiClient calls
 * createServices when the daemon runs and resetGroup when its host name is registering or has
 * collided, so one group can be filled many times. Commit results come back later through the
 * state callback, which renames and publishes again on a collision. The service list changes only
 * while the group is not configured, and the client makes its calls here with the poll's lock
 * held.
 */
#include "network/BxrAvahiClientEntryGroup.h"

#include "network/BxrAvahiClient.h"
#include "network/BxrAvahiService.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/Utf8Text.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <net/if.h>
#include <syslog.h>

#include <algorithm>

BxrAvahiClientEntryGroup::BxrAvahiClientEntryGroup(BxrAvahiClient* client,
                                                   const std::string& serviceName,
                                                   const std::string& interfaceName)
    : log_(LogPool::getInstance()->getLog("BxrAvahiEntryGroup", LOG_LOCAL0)),
      client_(client),
      // D-Bus ends the process on a name that is not UTF-8; the name holds
      // the identity record's serial, outside text.
      serviceName_(bxr::toValidUtf8(serviceName)),
      interfaceName_(interfaceName)
{}

// Listed services are owned and deleted here. The group has to go before its avahi client, because
// avahi_client_free frees the client's entry groups too and would leave this handle dangling.
BxrAvahiClientEntryGroup::~BxrAvahiClientEntryGroup()
{
    for (BxrAvahiService* service : services_) {
        delete service;
    }
    if (avahiEntryGroup_ != nullptr) {
        avahi_entry_group_free(avahiEntryGroup_);
    }
}

// A listed service belongs to the group. A second entry for the same pointer would be deleted
// twice, so duplicates are ignored, as is any call on a configured group.
void BxrAvahiClientEntryGroup::addService(BxrAvahiService* service)
{
    if (!configured_ && std::find(services_.begin(), services_.end(), service) == services_.end()) {
        services_.push_back(service);
    }
}

// Unlists without deleting, so the caller owns the service again.
void BxrAvahiClientEntryGroup::removeService(BxrAvahiService* service)
{
    if (!configured_) {
        services_.remove(service);
    }
}

// AVAHI_IF_UNSPEC means all interfaces; it is the answer for an empty name and for one the system
// does not know, where if_nametoindex gives 0.
int BxrAvahiClientEntryGroup::getEthernetInterfaceIndex() const
{
    if (interfaceName_.empty()) {
        return AVAHI_IF_UNSPEC;
    }
    const unsigned int index = if_nametoindex(interfaceName_.c_str());
    return index == 0 ? AVAHI_IF_UNSPEC : static_cast<int>(index);
}

ErrorCode BxrAvahiClientEntryGroup::createServices()
{
    if (avahiEntryGroup_ == nullptr) {
        // Left until now because avahi refuses a group while the client still waits for the
        // daemon.
        avahiEntryGroup_ =
            avahi_entry_group_new(client_->getAvahiClient(),
                                  &BxrAvahiClientEntryGroup::avahiClientEntryGroupCallback, this);
        if (avahiEntryGroup_ == nullptr) {
            // Logged like every other refusal here, so callers need not.
            log_->log(Log::Error, "libAvahi", 0, "Failed to create entry_group: %s",
                      avahi_strerror(avahi_client_errno(client_->getAvahiClient())));
            return ErrorCode(2);
        }
    }
    // The state is the one avahi signalled last: a group reset since, whose
    // signals have not all been dispatched yet, still reports the commit
    // before. Only one that holds its services is left alone.
    const int state = avahi_entry_group_get_state(avahiEntryGroup_);
    // An emptiness query that fails returns a negative value, which counts as holding services.
    // Example: after a reset the state may still read ESTABLISHED, but the query gives 1, so the
    // services are added again.
    if ((state == AVAHI_ENTRY_GROUP_REGISTERING || state == AVAHI_ENTRY_GROUP_ESTABLISHED) &&
        avahi_entry_group_is_empty(avahiEntryGroup_) != 1) {
        return ErrorCode::ok;
    }
    const int index = getEthernetInterfaceIndex();
    for (BxrAvahiService* service : services_) {
        AvahiStringList* text = service->getTextDataList();
        const int result = avahi_entry_group_add_service_strlst(
            avahiEntryGroup_, index, AVAHI_PROTO_INET, static_cast<AvahiPublishFlags>(0),
            serviceName_.c_str(), service->getType(), service->getDomain(), service->getHost(),
            service->getPort(), text);
        // The add call has already sent the text, so the list is freed on success and refusal
        // alike.
        avahi_string_list_free(text);
        if (result < 0) {
            log_->log(Log::Error, "libAvahi", 0, "Failed to add %s service: %s", service->getType(),
                      avahi_strerror(result));
            // Leaving before the commit keeps the services added earlier in this loop unpublished.
            return ErrorCode(2);
        }
        log_->log(Log::Notice, "libAvahi", 0, "Adding MDNS service %s, %s on %s interface.",
                  serviceName_.c_str(), service->getType(), interfaceName_.c_str());
    }
    // Success means only that avahi accepted the request; ESTABLISHED or COLLISION reaches the
    // state handler later.
    const int committed = avahi_entry_group_commit(avahiEntryGroup_);
    if (committed < 0) {
        log_->log(Log::Error, "libAvahi", 0, "Failed to commit entry_group: %s",
                  avahi_strerror(committed));
        return ErrorCode(2);
    }
    return ErrorCode::ok;
}

// Replaces the TXT data in place, without withdrawing the services. It stops at the first refusal,
// so services earlier in the list keep their new text.
ErrorCode BxrAvahiClientEntryGroup::updateGroup()
{
    if (avahiEntryGroup_ == nullptr ||
        avahi_entry_group_get_state(avahiEntryGroup_) != AVAHI_ENTRY_GROUP_ESTABLISHED) {
        return ErrorCode(1);
    }
    const int index = getEthernetInterfaceIndex();
    for (BxrAvahiService* service : services_) {
        log_->log(Log::Notice, "libAvahi", 0, "Updating MDNS service %s, %s on %s interface.",
                  serviceName_.c_str(), service->getType(), interfaceName_.c_str());
        AvahiStringList* text = service->getTextDataList();
        // Interface, protocol, name, type and domain must match the add call, since avahi finds
        // the record by them.
        const int result = avahi_entry_group_update_service_txt_strlst(
            avahiEntryGroup_, index, AVAHI_PROTO_INET, static_cast<AvahiPublishFlags>(0),
            serviceName_.c_str(), service->getType(), service->getDomain(), text);
        avahi_string_list_free(text);
        if (result < 0) {
            log_->log(Log::Notice, "libAvahi", 0, "Failed to update %s service: %s",
                      service->getType(), avahi_strerror(result));
            return ErrorCode(3);
        }
    }
    return ErrorCode::ok;
}

// The handle survives a reset, so createServices can fill the same group again.
void BxrAvahiClientEntryGroup::resetGroup() const
{
    if (avahiEntryGroup_ != nullptr) {
        avahi_entry_group_reset(avahiEntryGroup_);
    }
}

void BxrAvahiClientEntryGroup::avahiClientEntryGroupStateHandler(AvahiEntryGroup* group,
                                                                 AvahiEntryGroupState state)
{
    switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            log_->log(Log::Notice, "libAvahi", 0,
                      "Publishing service: %s successfully established on %s interface.",
                      serviceName_.c_str(), interfaceName_.c_str());
            break;
        case AVAHI_ENTRY_GROUP_COLLISION: {
            // "Name" becomes "Name #2", then "Name #3" on another collision. The new name replaces
            // the old one for later calls too.
            char* alternative = avahi_alternative_service_name(serviceName_.c_str());
            if (alternative != nullptr) {
                // avahi cuts a long name to make room for the number.
                serviceName_ = bxr::toValidUtf8(alternative);
                avahi_free(alternative);
            }
            log_->log(Log::Error, "libAvahi", 0, "Service name collision, renaming service to '%s'",
                      serviceName_.c_str());
            // The collided registration is withdrawn first, so the group takes
            // the new name.
            if (avahiEntryGroup_ == nullptr) {
                // avahi can signal from inside avahi_entry_group_new, before the handle is stored;
                // without this, createServices would make a second group.
                avahiEntryGroup_ = group;
            }
            avahi_entry_group_reset(avahiEntryGroup_);
            createServices().ignoreErrorCheck();  // a refusal is logged there
            break;
        }
        case AVAHI_ENTRY_GROUP_FAILURE:
            log_->log(Log::Error, "libAvahi", 0, "Entry group failure: %s",
                      avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
            break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING:
            break;
    }
}

// Unlike the client's callback, this does not mark the thread as holding the poll's lock, so code
// reached from here must not take a PollLock.
void BxrAvahiClientEntryGroup::avahiClientEntryGroupCallback(AvahiEntryGroup* group,
                                                             AvahiEntryGroupState state,
                                                             void* userData)
{
    auto* self = static_cast<BxrAvahiClientEntryGroup*>(userData);
    if (self != nullptr) {
        self->avahiClientEntryGroupStateHandler(group, state);
    }
}
