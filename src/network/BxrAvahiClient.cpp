#include "network/BxrAvahiClient.h"

#include "network/BxrAvahiClientEntryGroup.h"
#include "runtime/LockCheck.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/OsSystem.h"
#include "runtime/ThreadList.h"
#include "runtime/Utf8Text.h"

#include <avahi-common/error.h>
#include <avahi-common/timeval.h>
#include <pthread.h>
#include <syslog.h>

#include <algorithm>

namespace {
// The poll whose lock the calling thread holds, and how deep: callbacks and
// nested PollLocks must not take avahi's lock a second time.
thread_local AvahiThreadedPoll* heldPoll = nullptr;
thread_local unsigned int heldDepth = 0;

// Marks a callback's thread as holding the poll's lock: avahi took it.
class CallbackScope
{
public:
    explicit CallbackScope(AvahiThreadedPoll* poll)
        : previousPoll_(heldPoll), previousDepth_(heldDepth)
    {
        if (heldPoll != poll) {
            heldPoll = poll;
            heldDepth = 0;
        }
        ++heldDepth;
    }
    ~CallbackScope()
    {
        heldPoll = previousPoll_;
        heldDepth = previousDepth_;
    }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    AvahiThreadedPoll* previousPoll_;
    unsigned int previousDepth_;
};

// avahi's lock as LockCheck asks for it: held by a thread in a callback or
// under a PollLock. Before init there is no poll, and nothing to hold.
class HeldPollLock
{
public:
    explicit HeldPollLock(AvahiThreadedPoll* poll) : poll_(poll) {}
    bool isHeldByCurrentThread() const
    {
        return poll_ == nullptr || (heldPoll == poll_ && heldDepth > 0);
    }

private:
    AvahiThreadedPoll* poll_;
};
}  // namespace

BxrAvahiClient::PollLock::PollLock(const BxrAvahiClient* client)
    : poll_(client != nullptr ? client->avahiThreadedPoll_ : nullptr), taken_(false)
{
    if (poll_ == nullptr) {
        return;
    }
    if (heldPoll == poll_ && heldDepth > 0) {
        ++heldDepth;
        return;
    }
    avahi_threaded_poll_lock(poll_);
    taken_ = true;
    heldPoll = poll_;
    heldDepth = 1;
}

BxrAvahiClient::PollLock::~PollLock()
{
    if (poll_ == nullptr) {
        return;
    }
    --heldDepth;
    if (taken_) {
        heldPoll = nullptr;
        avahi_threaded_poll_unlock(poll_);
    }
}

BxrAvahiClient::BxrAvahiClient()
    : log_(LogPool::getInstance()->getLog("BxrAvahiClient", LOG_LOCAL0))
{}

BxrAvahiClient::~BxrAvahiClient()
{
    // No callback runs once the thread is stopped, so nothing below needs
    // the poll's lock.
    if (avahiThreadedPoll_ != nullptr) {
        avahi_threaded_poll_stop(avahiThreadedPoll_);
    }
    // The stop joined the thread: what it wrote is seen here.
    if (pollThreadListed_) {
        ThreadList::getInstance()->removeWorker(pollThread_);
    }
    for (BxrAvahiClientEntryGroup* group : groups_) {
        delete group;
    }
    groups_.clear();
    if (avahiClient_ != nullptr) {
        avahi_client_free(avahiClient_);
    }
    if (avahiThreadedPoll_ != nullptr) {
        avahi_threaded_poll_free(avahiThreadedPoll_);
    }
}

void BxrAvahiClient::registerPollThread(AvahiTimeout* timeout, void* userData)
{
    auto* self = static_cast<BxrAvahiClient*>(userData);
    // Once: the timeout stays registered, disarmed, until the poll is freed.
    avahi_threaded_poll_get(self->avahiThreadedPoll_)->timeout_update(timeout, nullptr);
    // It inherited the name of the thread that made the client.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    self->pollThread_ = pthread_self();
    self->pollThreadListed_ = true;
    ThreadList::getInstance()->addWorker(self->pollThread_, name);
}

void BxrAvahiClient::assertPollLockHeld() const
{
    LockCheck::assertHeld(HeldPollLock(avahiThreadedPoll_),
                          "avahi's poll lock, before the client's mutex");
}

void BxrAvahiClient::assertInitialised() const
{
    Os::System::verify(avahiThreadedPoll_ != nullptr && avahiClient_ != nullptr,
                       "avahiThreadedPoll != nullptr && avahiClient != nullptr && "
                       "\"BxrAvahiClient must be initialized first!\"");
}

ErrorCode BxrAvahiClient::init()
{
    Os::System::verify(avahiThreadedPoll_ == nullptr && avahiClient_ == nullptr,
                       "avahiThreadedPoll == nullptr && avahiClient == nullptr && "
                       "\"BxrAvahiClient already initialized!\"");
    AvahiThreadedPoll* poll = avahi_threaded_poll_new();
    if (poll == nullptr) {
        log_->log(Log::Error, "libAvahi", 0, "Creating avahi thread poll failed!");
        return ErrorCode(1);
    }
    int error = 0;
    // The first state arrives during the call, on this thread, before the
    // poll's thread runs: the callback leaves it to the states that follow.
    AvahiClient* client = avahi_client_new(avahi_threaded_poll_get(poll), AVAHI_CLIENT_NO_FAIL,
                                           &BxrAvahiClient::avahiClientCallback, this, &error);
    if (client == nullptr) {
        log_->log(Log::Error, "libAvahi", 0, "Creating avahi client failed: %s",
                  avahi_strerror(error));
        avahi_threaded_poll_free(poll);
        return ErrorCode(1);
    }
    avahiClient_ = client;
    avahiThreadedPoll_ = poll;
    // The poll's first act on its own thread: it joins the thread table.
    const AvahiPoll* api = avahi_threaded_poll_get(poll);
    timeval now;
    avahi_elapse_time(&now, 0, 0);
    // Freed with the poll; without it the table only lacks the thread.
    api->timeout_new(api, &now, &BxrAvahiClient::registerPollThread, this);
    avahi_threaded_poll_start(avahiThreadedPoll_);
    return ErrorCode::ok;
}

void BxrAvahiClient::publishGroup(BxrAvahiClientEntryGroup* group)
{
    assertInitialised();
    PollLock poll(this);
    LockGuard guard(mutex_);
    if (!group->isConfigured()) {
        addEntryGroup(group).ignoreErrorCheck();  // refused only twice; the flag prevents it
        group->setConfigured(true);
    }
}

void BxrAvahiClient::suppressGroup(BxrAvahiClientEntryGroup* group)
{
    assertInitialised();
    PollLock poll(this);
    LockGuard guard(mutex_);
    if (group->isConfigured()) {
        removeEntryGroup(group).ignoreErrorCheck();  // the flag says it is listed
        group->setConfigured(false);
        AvahiEntryGroup* avahiGroup = group->getAvahiEntryGroup();
        if (avahiGroup != nullptr &&
            avahi_entry_group_get_state(avahiGroup) != AVAHI_ENTRY_GROUP_UNCOMMITED) {
            avahi_entry_group_reset(avahiGroup);
        }
    }
}

ErrorCode BxrAvahiClient::setHostName(const std::string& name)
{
    assertInitialised();
    PollLock poll(this);
    // It goes over D-Bus, which ends the process on text that is not UTF-8.
    wantedHostName_ = bxr::toValidUtf8(name);
    return applyHostName();
}

ErrorCode BxrAvahiClient::applyHostName()
{
    // A daemon that is not there yet gets the name once it runs.
    if (wantedHostName_ == getHostnName() ||
        avahi_client_get_state(avahiClient_) == AVAHI_CLIENT_CONNECTING) {
        return ErrorCode::ok;
    }
    if (avahi_client_set_host_name(avahiClient_, wantedHostName_.c_str()) < 0) {
        const int error = avahi_client_errno(avahiClient_);
        log_->log(Log::Error, "libAvahi", 0, "Setting host name failed(%d): %s", error,
                  avahi_strerror(error));
        return ErrorCode(1);
    }
    return ErrorCode::ok;
}

std::string BxrAvahiClient::getHostnName() const
{
    assertInitialised();
    PollLock poll(this);
    const char* name = avahi_client_get_host_name(avahiClient_);
    return name != nullptr ? name : "";
}

AvahiClient* BxrAvahiClient::getAvahiClient() const
{
    assertInitialised();
    return avahiClient_;
}

ErrorCode BxrAvahiClient::addEntryGroup(BxrAvahiClientEntryGroup* group)
{
    assertInitialised();
    PollLock poll(this);
    LockGuard guard(mutex_);
    if (std::find(groups_.begin(), groups_.end(), group) != groups_.end()) {
        return ErrorCode(2);
    }
    groups_.push_back(group);
    if (avahi_client_get_state(avahiClient_) == AVAHI_CLIENT_S_RUNNING) {
        group->createServices().ignoreErrorCheck();  // a refusal is logged there
    }
    return ErrorCode::ok;
}

ErrorCode BxrAvahiClient::removeEntryGroup(BxrAvahiClientEntryGroup* group)
{
    assertInitialised();
    PollLock poll(this);
    LockGuard guard(mutex_);
    auto found = std::find(groups_.begin(), groups_.end(), group);
    if (found == groups_.end()) {
        return ErrorCode(3);
    }
    groups_.erase(found);
    return ErrorCode::ok;
}

void BxrAvahiClient::avahiClientStateHndler(AvahiClientState state)
{
    switch (state) {
        case AVAHI_CLIENT_S_REGISTERING:
        case AVAHI_CLIENT_S_COLLISION: {
            assertPollLockHeld();
            LockGuard guard(mutex_);
            for (BxrAvahiClientEntryGroup* group : groups_) {
                group->resetGroup();
            }
            break;
        }
        case AVAHI_CLIENT_S_RUNNING: {
            // A daemon that started late or anew has its own host name.
            if (!wantedHostName_.empty() && avahiClient_ != nullptr) {
                applyHostName().ignoreErrorCheck();  // a refusal is logged there
            }
            assertPollLockHeld();
            LockGuard guard(mutex_);
            for (BxrAvahiClientEntryGroup* group : groups_) {
                group->createServices().ignoreErrorCheck();  // a refusal is logged there
            }
            break;
        }
        case AVAHI_CLIENT_FAILURE:
            log_->log(Log::Error, "libAvahi", 0, "Client failure: %s",
                      avahi_strerror(avahi_client_errno(avahiClient_)));
            avahi_threaded_poll_quit(avahiThreadedPoll_);
            break;
        case AVAHI_CLIENT_CONNECTING:
            break;
    }
}

void BxrAvahiClient::avahiClientCallback(AvahiClient* client, AvahiClientState state,
                                         void* userData)
{
    auto* self = static_cast<BxrAvahiClient*>(userData);
    if (self == nullptr) {
        return;
    }
    // The first state arrives inside avahi_client_new, before the handle is
    // kept: the handler then uses the one given here.
    if (self->avahiClient_ == nullptr) {
        if (state == AVAHI_CLIENT_FAILURE) {
            self->log_->log(Log::Error, "libAvahi", 0, "Client failure: %s",
                            avahi_strerror(avahi_client_errno(client)));
        }
        return;
    }
    CallbackScope scope(self->avahiThreadedPoll_);
    self->avahiClientStateHndler(state);
}
