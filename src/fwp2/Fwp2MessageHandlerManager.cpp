/*
 * Limits how many updater sessions live at once. An acquirer waits on a semaphore for a slot, then
 * under the lock picks an id, opens the session and records it. The handle's deleter gives id and
 * slot back, and holds the shared Pool so that this works even after the manager is gone.
 */
#include "fwp2/Fwp2MessageHandlerManager.h"

#include "fwp2/Udptransceiver.h"
#include "runtime/LockGuard.h"
#include "runtime/Mutex.h"

#include <semaphore.h>

#include <cerrno>
#include <map>

struct Fwp2MessageHandlerManager::Pool
{
    explicit Pool(unsigned size) { ::sem_init(&freeSlots, 0, size); }
    ~Pool() { ::sem_destroy(&freeSlots); }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void waitForSlot()
    {
        // A signal can interrupt the wait without a slot being won, so wait again.
        while (::sem_wait(&freeSlots) != 0 && errno == EINTR) {
        }
    }

    // Caller holds lock.
    std::uint32_t lowestFreeId() const
    {
        // The map is sorted, so the first gap ends the walk: ids 1, 2, 4 stop at 4 with candidate
        // 2 and give 3. An empty map gives 1.
        std::uint32_t candidate = 0;
        for (const auto& entry : sessions) {
            if (entry.first != candidate && entry.first != candidate + 1) {
                break;
            }
            candidate = entry.first;
        }
        return candidate + 1;
    }

    // Guards sessions; taken only after a slot was won, so a release never
    // waits behind an acquirer.
    mutable Mutex lock;
    // One unit per session that may still be opened.
    sem_t freeSlots;
    // Weak, because an owning entry would keep the session alive and its deleter would never run.
    std::map<std::uint32_t, std::weak_ptr<MessageHandlerSession>> sessions;
};

Fwp2MessageHandlerManager::MessageHandlerSession::MessageHandlerSession(std::uint32_t sessionId,
                                                                        const IpV4Address& address,
                                                                        const char* netnsPath)
    : messageHandler(new Udptransceiver(address, kUpdaterPort, netnsPath, kReceiveTimeoutSeconds)),
      sessionId_(sessionId)
{}

Fwp2MessageHandlerManager::MessageHandlerSession::~MessageHandlerSession() = default;

Fwp2MessageHandlerManager::Fwp2MessageHandlerManager(unsigned poolSize, const char* netnsPath)
    : pool_(std::make_shared<Pool>(poolSize)),
      hasNetns_(netnsPath != nullptr),
      netnsPath_(netnsPath != nullptr ? netnsPath : "")
{}

Fwp2MessageHandlerManager::~Fwp2MessageHandlerManager() = default;

std::shared_ptr<Fwp2MessageHandlerManager::MessageHandlerSession>
Fwp2MessageHandlerManager::acquireNewFwp2MessageHandler(const IpV4Address& address)
{
    pool_->waitForSlot();
    LockGuard guard(pool_->lock);
    const std::uint32_t id = pool_->lowestFreeId();
    std::shared_ptr<Pool> pool = pool_;
    // The slot is posted last, so an acquirer woken by it finds the id free and the old socket
    // closed.
    auto release = [pool, id](MessageHandlerSession* session) {
        {
            LockGuard releasing(pool->lock);
            pool->sessions.erase(id);
        }
        delete session;  // closes the socket
        ::sem_post(&pool->freeSlots);
    };
    std::shared_ptr<MessageHandlerSession> session(
        new MessageHandlerSession(id, address, hasNetns_ ? netnsPath_.c_str() : nullptr), release);
    // The lock is still held from before the id was chosen, so no other acquirer can pick the same
    // id before this entry exists.
    pool_->sessions[id] = session;
    return session;
}

std::uint32_t Fwp2MessageHandlerManager::getSessionId() const
{
    LockGuard guard(pool_->lock);
    // Only a snapshot: another thread may take this id as soon as the lock is released.
    return pool_->lowestFreeId();
}
