#include "protocol/MessageCoordinator.h"

#include "protocol/BX3CommandProcessor.h"
#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/CommandProcessorPool.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ProtocolMessage.h"
#include "runtime/CpuLog.h"
#include "runtime/EventFile.h"
#include "runtime/LockCheck.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/SignalFile.h"

#include <sched.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <set>

namespace {
constexpr const char* kTag = "MC";
constexpr useconds_t kStartPollUs = 10000;
std::mutex instanceMutex;

// The requests of the calling thread's open batch, oldest first.
using QueuedMessage = std::pair<ProtocolClient*, ProtocolMessage*>;
thread_local int tBatchDepth = 0;
thread_local std::vector<QueuedMessage> tBatch;
}  // namespace

MessageCoordinator* MessageCoordinator::instance = nullptr;
CpuRedundancyHandlerInterface* MessageCoordinator::redundancy = nullptr;

// SafeFlag -------------------------------------------------------------------

bool MessageCoordinator::SafeFlag::get()
{
    LockGuard guard(mutex_);
    return value_;
}

void MessageCoordinator::SafeFlag::set(bool newValue)
{
    LockGuard guard(mutex_);
    value_ = newValue;
}

// Life cycle -----------------------------------------------------------------

MessageCoordinator* MessageCoordinator::GetInstance()
{
    std::lock_guard<std::mutex> guard(instanceMutex);
    if (instance == nullptr) {
        instance = new MessageCoordinator();
    }
    return instance;
}

void MessageCoordinator::destroy()
{
    std::lock_guard<std::mutex> guard(instanceMutex);
    if (instance == nullptr) {
        return;
    }
    instance->stop();
    delete instance;
    instance = nullptr;
}

MessageCoordinator::MessageCoordinator()
    : Thread("MsgCoordinator"),
      threadId_(0),
      stopping_(false),
      pool_(new CommandProcessorPool(this)),
      waiting_(false),
      workQueued_(false),
      prioState_(false)
{
    pool_->addCommandProcessor(new BX3CommandProcessor("BX3-0"));
}

MessageCoordinator::~MessageCoordinator()
{
    stop();
    // The processors go first: nothing may run while the queues are emptied.
    pool_.reset();
    cleanup();
    if (ProtocolClient::messageCoordinatorInstance == this) {
        ProtocolClient::messageCoordinatorInstance = nullptr;
    }
    NotificationGenerator* generator = NotificationGenerator::getInstance();
    if (generator->getMessageCoordinator() == this) {
        generator->setMessageCoordinator(nullptr);
    }
}

void MessageCoordinator::cleanup()
{
    {
        LockGuard guard(requestQueueInOrder());
        for (auto& entry : messages_) {
            delete entry.second;
        }
        messages_.clear();
    }
    std::lock_guard<Mutex> guard(responseMutex_);
    // A notification may sit in several queues; each is deleted once.
    std::set<Response*> owned(retired_.begin(), retired_.end());
    for (auto& slot : responses_) {
        owned.insert(slot.second.queue.begin(), slot.second.queue.end());
    }
    for (Response* response : owned) {
        delete response;
    }
    retired_.clear();
    responses_.clear();
}

int MessageCoordinator::start()
{
    stopping_.store(false);
    if (Thread::start() != 0) {
        return -1;
    }
    const unsigned int polls = kStartTimeoutSeconds * 1000000u / kStartPollUs;
    for (unsigned int i = 0; i < polls && !isInited(); ++i) {
        usleep(kStartPollUs);
    }
    if (!isInited()) {
        CpuLog::getLog()->log(Log::Error, kTag, 0,
                              "MessageCoordinator failed to init in 30 seconds!");
        return -1;
    }
    return 0;
}

int MessageCoordinator::stop()
{
    if (isRunning()) {
        // Ends the current wait at once instead of at its time-out.
        stopping_.store(true);
        if (fallbackWake_) {
            unsigned long long one = 1;
            // Without it the wait ends at its time-out.
            (void)fallbackWake_->write(&one);
        }
    }
    return Thread::stop();
}

void MessageCoordinator::init()
{
    pool_->init();

    requestSignal_.reset(new SignalFile());
    // A fixed signal: sigaddset cannot refuse it.
    (void)requestSignal_->setSignals(kRequestSignal);
    responseSignal_.reset(new SignalFile());
    (void)responseSignal_->setSignals(kResponseSignal);
    fallbackWake_.reset(new EventFile());
    if (requestSignal_->open() != 0 || responseSignal_->open() != 0) {
        // Every wake-up then takes the fallback (the signals stay pending
        // until their queue is full).
        CpuLog::getLog()->log(Log::Error, kTag, static_cast<unsigned int>(errno),
                              "MessageCoordinator cannot read its wake-up signals");
    }
    if (fallbackWake_->open() != 0) {
        CpuLog::getLog()->log(Log::Error, kTag, static_cast<unsigned int>(errno),
                              "MessageCoordinator has no fallback wake-up");
    }

    // Producers that came before could not signal; the first pass serves
    // what they queued.
    threadId_.store(pthread_self());
    initialised_.set(true);
}

void MessageCoordinator::main()
{
    init();
    while (isRunning()) {
        if (stopping_.load()) {
            // stop() clears the running flag next and then joins; a body
            // that returned before would leave it nothing to join.
            sched_yield();
            continue;
        }
        runDeferredRemovals();
        assignMessagesToProcessors();
        deliverResponses();
        cleanUpResponses();
        waitForMessages();
    }
    pool_->deinit();
    threadId_.store(0);
    initialised_.set(false);
}

bool MessageCoordinator::onOwnThread() const
{
    const pthread_t own = threadId_.load();
    return own != 0 && pthread_equal(own, pthread_self());
}

// Waking ---------------------------------------------------------------------

void MessageCoordinator::wake(int signal, void* value)
{
    // Paired with waitForMessages: the flag is raised before the thread's
    // state is read, the thread lowers its state before it reads the flag,
    // so either the thread sees the work or this sees the thread waiting.
    const bool first = !workQueued_.exchange(true);
    if (threadId_.load() == 0) {
        // Logs that it cannot, once until the thread (again) serves the
        // queues.
        if (first) {
            signalController(signal, value);
        }
        return;
    }
    if (!waiting_.exchange(false)) {
        return;
    }
    if (!signalController(signal, value) && fallbackWake_) {
        unsigned long long one = 1;
        // A lost wake-up waits for the wait's time-out.
        (void)fallbackWake_->write(&one);
    }
}

bool MessageCoordinator::signalController(int signal, void* value)
{
    const pthread_t target = threadId_.load();
    if (target == 0) {
        CpuLog::getLog()->log(Log::Error, kTag, 0, "MessageCoordinator is not initiated yet!");
        return false;
    }
    sigval carried;
    carried.sival_ptr = value;
    return pthread_sigqueue(target, signal, carried) == 0;
}

void MessageCoordinator::waitForMessages()
{
    waitSet_.clear();
    for (FileDescriptor* wakeUp : {static_cast<FileDescriptor*>(requestSignal_.get()),
                                   static_cast<FileDescriptor*>(responseSignal_.get()),
                                   static_cast<FileDescriptor*>(fallbackWake_.get())}) {
        waitSet_.push_back(pollfd{wakeUp->getRawFileDescriptor(), POLLIN, 0});
    }
    {
        std::lock_guard<Mutex> guard(responseMutex_);
        for (auto& slot : responses_) {
            if (!slot.second.active || !slot.second.flushing) {
                continue;
            }
            short events = 0;
            const int fd = slot.first->getOutputWaitDescriptor(&events);
            if (fd >= 0) {
                waitSet_.push_back(pollfd{fd, events, 0});
            }
        }
    }
    waiting_.store(true);
    if (workQueued_.exchange(false) || stopping_.load()) {
        // Queued during the pass: served by the next one, without a wait.
        waiting_.store(false);
        return;
    }
    const int ready =
        ::poll(waitSet_.data(), waitSet_.size(), static_cast<int>(idleWaitMs_.load()));
    waiting_.store(false);
    // What a producer queued while the thread slept is served by the next
    // pass; its flag need not cost a further one.
    workQueued_.store(false);
    if (ready < 0) {
        if (errno != EINTR) {
            CpuLog::getLog()->log(Log::Error, "TCP", static_cast<unsigned int>(errno),
                                  "Selector error");
        }
    } else if (ready > 0) {
        handleFdRead();
    }
}

void MessageCoordinator::handleFdRead()
{
    signalfd_siginfo record;
    if ((waitSet_[0].revents & POLLIN) != 0) {
        // Each read only empties its queue.
        (void)requestSignal_->read(&record);
    }
    // The value names a client, but every pass serves every client: a reply
    // never waits for a signal of its own.
    if ((waitSet_[1].revents & POLLIN) != 0) {
        (void)responseSignal_->read(&record);
    }
    if ((waitSet_[2].revents & POLLIN) != 0) {
        unsigned long long count = 0;
        (void)fallbackWake_->read(&count);
    }
    // A writable connection needs nothing here: every pass flushes what
    // is pending.
}

// Requests -------------------------------------------------------------------

void MessageCoordinator::addMessage(ProtocolClient* client, const char* text)
{
    ProtocolMessage* message = nullptr;
    if (client != nullptr && client->getProtocolType() == ProtocolType::BX3) {
        message = Bx3ProtocolMessage::create(text, client);
    }
    if (tBatchDepth > 0) {
        tBatch.emplace_back(client, message);
        return;
    }
    {
        LockGuard guard(requestQueueInOrder());
        messages_.emplace_back(client, message);
        if (assignOnArrival()) {
            return;
        }
    }
    wake(kRequestSignal, nullptr);
}

bool MessageCoordinator::assignOnArrival()
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    // A running coordinator would only hand the requests over: the
    // producer does it under the same lock and spares the wake-up. Before
    // the thread serves the queues (its processors not started), they wait.
    if (threadId_.load() == 0) {
        return false;
    }
    assignQueued();
    return true;
}

void MessageCoordinator::beginMessageBatch()
{
    ++tBatchDepth;
}

void MessageCoordinator::endMessageBatch()
{
    if (tBatchDepth == 0 || --tBatchDepth > 0 || tBatch.empty()) {
        return;
    }
    bool assigned = false;
    {
        LockGuard guard(requestQueueInOrder());
        messages_.insert(messages_.end(), tBatch.begin(), tBatch.end());
        assigned = assignOnArrival();
    }
    tBatch.clear();
    if (!assigned) {
        wake(kRequestSignal, nullptr);
    }
}

void MessageCoordinator::dropUnsupported(ProtocolClient* client, ProtocolMessage* message)
{
    if (message != nullptr) {
        message->dispose();
    }
    // It was counted as in work when it arrived.
    if (client != nullptr) {
        client->setRemoveable(true);
    }
}

void MessageCoordinator::assignMessagesToProcessors()
{
    LockGuard guard(requestQueueInOrder());
    assignQueued();
}

void MessageCoordinator::assignQueued()
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    while (!messages_.empty()) {
        ProtocolClient* client = messages_.front().first;
        ProtocolMessage* message = messages_.front().second;
        const ProtocolType type =
            client != nullptr ? client->getProtocolType() : ProtocolType::None;
        CommandProcessor* processor = nullptr;
        if (!pool_->isProtocolSupported(type) || message == nullptr) {
            dropUnsupported(client, message);
            messages_.pop_front();
        } else if (pool_->clientHasAssignedProcessor(client, &processor) ||
                   pool_->freeCommandProcessorAvailable(type, &processor)) {
            pool_->assignProcessorToProtocolClient(client, processor);
            // The client's requests behind it go to the same processor: one
            // binding, one lock of the processor's queue and one wake-up for
            // all of them.
            run_.clear();
            while (!messages_.empty() && messages_.front().first == client &&
                   messages_.front().second != nullptr) {
                run_.push_back(messages_.front().second);
                messages_.pop_front();
            }
            processor->processCommands(run_.data(), run_.size());
        } else {
            // Entries behind the head wait too, whatever their client: the
            // requests of one client keep their order.
            putFrontMessageInPrioState(true);
            return;
        }
    }
}

void MessageCoordinator::tryGetPrioStateMessage(CommandProcessor* processor)
{
    runDeferredRemovals();
    // The processor stays with its client while the client's next request
    // waits in it: a release would let a request the client sends now go
    // to another processor, ahead of those. It comes back once that run
    // has ended, and until then no waiting head could take the processor.
    if (processor->keepsItsClient()) {
        return;
    }
    LockGuard guard(requestQueueInOrder());
    pool_->releaseProcessor(processor);
    if (!isFrontMessageInPrioState()) {
        return;
    }
    // The head waited for a processor: this one is free now. What can run
    // is handed over here, without waking the coordinator for it; a head
    // that still has to wait sets the state again.
    putFrontMessageInPrioState(false);
    assignQueued();
}

// Responses ------------------------------------------------------------------

void MessageCoordinator::addResponse(ProtocolClient* client, Response* response)
{
    if (response == nullptr) {
        return;
    }
    {
        std::unique_lock<Mutex> lock(responseMutex_);
        auto slot = responses_.find(client);
        if (slot == responses_.end() || !slot->second.active) {
            dropFor(client, response);
            return;
        }
        if (mayWriteAtOnce(slot->second, client, response)) {
            writeAtOnce(slot, lock, response);
            return;
        }
        if (slot->second.queue.size() >= kMaxQueuedResponses) {
            slot->second.active = false;
            client->setRemovalRequested(true);
            CpuLog::getLog()->log(
                Log::Warning, kTag, static_cast<unsigned int>(kMaxQueuedResponses),
                "%s does not read its responses: dropped", client->getName().data());
            dropFor(client, response);
            purge(slot);
            return;
        }
        slot->second.queue.push_back(response);
    }
    wake(kResponseSignal, client);
}

bool MessageCoordinator::mayWriteAtOnce(const ClientSlot& state, ProtocolClient* client,
                                        Response* response)
{
    LockCheck::assertHeld(responseMutex_, "the coordinator's response mutex");
    // Only a processor on its own thread, which would otherwise hand the
    // reply to the coordinator and wake it; and only with nothing of the
    // client before it, queued, being written or left with the transport,
    // so the client's order stays that of its queue.
    return CommandProcessor::getExecutingProcessor() != nullptr && threadId_.load() != 0 &&
           state.queue.empty() && !state.writing && !state.flushing && !state.flushRequested &&
           client->canWriteFromAnyThread() && response->isReadyForClient(client);
}

void MessageCoordinator::writeAtOnce(Slots::iterator slot, std::unique_lock<Mutex>& lock,
                                     Response* response)
{
    ProtocolClient* client = slot->first;
    ClientSlot& state = slot->second;
    // The client's next request is next on this processor, or its own
    // change notices come right after this reply: they follow in the same
    // write. Bounded, so that a long pipeline does not pile up in the
    // transport.
    CommandProcessor* processor = CommandProcessor::getExecutingProcessor();
    const std::size_t size = response->getResponse().size();
    const bool hold =
        processor->onOwnThread() &&
        (processor->nextQueuedOwner() == client || processor->noticesFollowReplyTo(client)) &&
        state.heldBytes + size < kMaxBatchBytes;
    if (hold) {
        // Only into the transport's buffer, which never blocks nor calls
        // back: under the lock, without handing the slot to a writer.
        ProtocolClient::FlushResult result = ProtocolClient::FlushResult::Failed;
        if (!client->isRemovalRequested()) {
            client->queueOutput(response->getResponse());
            result = ProtocolClient::FlushResult::Done;
        }
        dropFor(client, response);
        if (result == ProtocolClient::FlushResult::Done && state.active) {
            state.held = true;
            state.heldBytes += size;
            processor->holdOutputFor(client);
        }
        settle(slot, lock, result);
        return;
    }
    // The slot stays while it is marked writing (removals wait for it), and
    // whatever comes for the client meanwhile is queued behind this.
    settle(slot, lock, write(client, lock, state, &response, 1, true));
}

void MessageCoordinator::releaseHeldOutput(ProtocolClient* client)
{
    std::unique_lock<Mutex> lock(responseMutex_);
    auto slot = responses_.find(client);
    // A writer at work, or the thread with a flush of its own to make,
    // sends the held bytes with its own.
    if (slot == responses_.end() || !slot->second.held || slot->second.writing ||
        slot->second.flushing || slot->second.flushRequested) {
        return;
    }
    if (!slot->second.active) {
        slot->second.held = false;
        slot->second.heldBytes = 0;
        return;
    }
    settle(slot, lock, write(client, lock, slot->second, nullptr, 0, true));
}

void MessageCoordinator::settle(Slots::iterator slot, std::unique_lock<Mutex>& lock,
                                ProtocolClient::FlushResult result)
{
    ProtocolClient* client = slot->first;
    ClientSlot& state = slot->second;
    if (result == ProtocolClient::FlushResult::Failed || client->isRemovalRequested()) {
        state.active = false;
    } else if (result == ProtocolClient::FlushResult::Pending) {
        state.flushing = true;
    }
    // What came meanwhile, the rest of a pending write and a purge are the
    // coordinator's.
    const bool forCoordinator = !state.queue.empty() || state.flushing || !state.active;
    sweepRetired();
    lock.unlock();
    if (forCoordinator) {
        wake(kResponseSignal, client);
    }
}

bool MessageCoordinator::hasRepliesToDeliver(ProtocolClient* client)
{
    std::lock_guard<Mutex> guard(responseMutex_);
    auto slot = responses_.find(client);
    // An inactive client is written nothing more: what it has queued is
    // only dropped.
    if (slot == responses_.end() || !slot->second.active) {
        return false;
    }
    if (slot->second.writing || slot->second.flushing || slot->second.flushRequested ||
        slot->second.held) {
        return true;
    }
    for (Response* response : slot->second.queue) {
        if (response->asProtocolMessage() != nullptr) {
            return true;
        }
    }
    return false;
}

void MessageCoordinator::dropFor(ProtocolClient* client, Response* response)
{
    LockCheck::assertHeld(responseMutex_, "the coordinator's response mutex");
    response->setHandledByClient(client);
    if (response->isDeletable()) {
        response->dispose();
    } else if (ProtocolMessage* message = response->asProtocolMessage()) {
        CommandProcessor* processor = CommandProcessor::getExecutingProcessor();
        if (processor != nullptr && processor->runs(message)) {
            // Written by its own processor: that thread disposes of it once
            // the request has ended; no clean-up pass needs to look at it.
            message->leaveToProcessor();
        } else {
            // Its processor still holds it.
            retired_.push_back(message);
        }
    }
    // A notification that others still have to take lives on in their queues.
}

void MessageCoordinator::purge(Slots::iterator slot)
{
    LockCheck::assertHeld(responseMutex_, "the coordinator's response mutex");
    std::deque<Response*> queue;
    queue.swap(slot->second.queue);
    for (Response* response : queue) {
        dropFor(slot->first, response);
    }
}

void MessageCoordinator::deliverResponses()
{
    std::unique_lock<Mutex> lock(responseMutex_);
    for (auto slot = responses_.begin(); slot != responses_.end(); ++slot) {
        deliver(slot, lock);
    }
}

void MessageCoordinator::getResponse(ProtocolClient* client)
{
    std::unique_lock<Mutex> lock(responseMutex_);
    auto slot = responses_.find(client);
    if (slot != responses_.end()) {
        deliver(slot, lock);
    }
}

void MessageCoordinator::deliver(Slots::iterator slot, std::unique_lock<Mutex>& lock)
{
    ProtocolClient* client = slot->first;
    ClientSlot& state = slot->second;
    // Each round hands one batch over; a peer that takes it all at once
    // gets the next one in the same pass.
    for (;;) {
        if (!state.active) {
            purge(slot);
            return;
        }
        if (state.writing) {
            // A processor writes its reply; it wakes the thread again when
            // more is queued behind it.
            return;
        }
        if (state.flushRequested) {
            state.flushRequested = false;
            state.flushing = true;
        }
        const bool withBatch = !state.flushing;
        if (withBatch) {
            takeBatch(state, client);
            if (outgoing_.empty()) {
                return;
            }
        }
        const ProtocolClient::FlushResult result =
            write(client, lock, state, outgoing_.data(), withBatch ? outgoing_.size() : 0, true);
        outgoing_.clear();
        if (result == ProtocolClient::FlushResult::Failed || client->isRemovalRequested()) {
            state.active = false;
            state.flushing = false;
        } else if (result == ProtocolClient::FlushResult::Pending) {
            state.flushing = true;
            return;
        } else {
            state.flushing = false;
        }
    }
}

void MessageCoordinator::takeBatch(ClientSlot& state, ProtocolClient* client)
{
    LockCheck::assertHeld(responseMutex_, "the coordinator's response mutex");
    // Responses that are not ready stay, in their place.
    auto& queue = state.queue;
    std::size_t bytes = 0;
    for (auto it = queue.begin(); it != queue.end() && bytes < kMaxBatchBytes;) {
        if ((*it)->isReadyForClient(client)) {
            bytes += (*it)->getResponse().size();
            outgoing_.push_back(*it);
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
}

ProtocolClient::FlushResult MessageCoordinator::write(ProtocolClient* client,
                                                      std::unique_lock<Mutex>& lock,
                                                      ClientSlot& state, Response* const* batch,
                                                      std::size_t count, bool flush)
{
    // Taken out of the queue, a response is referred to only from here: the
    // client's removal waits for the write, and a notification is not
    // deleted while this client has still to take it.
    state.writing = true;
    if (flush) {
        // What a processor held back goes out with this.
        state.held = false;
        state.heldBytes = 0;
    }
    lock.unlock();
    LockCheck::assertNotHeld(responseMutex_, "the coordinator's response mutex");
    ProtocolClient::FlushResult result = ProtocolClient::FlushResult::Done;
    for (std::size_t i = 0; i < count; ++i) {
        // A transport whose write failed, or a client cut off, asks for its
        // removal: the rest would only fail again.
        if (client->isRemovalRequested()) {
            result = ProtocolClient::FlushResult::Failed;
            break;
        }
        client->queueOutput(batch[i]->getResponse());
    }
    if (flush && result != ProtocolClient::FlushResult::Failed) {
        // All of one batch in one write, as far as the peer takes it.
        result = client->flushOutput();
    }
    lock.lock();
    state.writing = false;
    for (std::size_t i = 0; i < count; ++i) {
        dropFor(client, batch[i]);
    }
    // Nearly always nobody waits: a notify would still take the condition's
    // own lock on every write.
    if (writeWaiters_ != 0) {
        writeDone_.notify_all();
    }
    return result;
}

void MessageCoordinator::waitForWrite(std::unique_lock<Mutex>& lock, const ClientSlot& state)
{
    LockCheck::assertHeld(responseMutex_, "the coordinator's response mutex");
    ++writeWaiters_;
    writeDone_.wait(lock, [&] { return !state.writing; });
    --writeWaiters_;
}

void MessageCoordinator::outputPending(ProtocolClient* client)
{
    {
        std::lock_guard<Mutex> guard(responseMutex_);
        auto slot = responses_.find(client);
        if (slot == responses_.end() || !slot->second.active) {
            return;
        }
        slot->second.flushRequested = true;
    }
    wake(kResponseSignal, client);
}

void MessageCoordinator::cleanUpResponses()
{
    std::lock_guard<Mutex> guard(responseMutex_);
    sweepRetired();
}

void MessageCoordinator::sweepRetired()
{
    LockCheck::assertHeld(responseMutex_, "the coordinator's response mutex");
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                  [](ProtocolMessage* message) {
                                      if (!message->isDeletable()) {
                                          return false;
                                      }
                                      message->dispose();
                                      return true;
                                  }),
                   retired_.end());
}

// Clients --------------------------------------------------------------------

void MessageCoordinator::addActiveClient(ProtocolClient* client)
{
    if (client == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(deferredMutex_);
        deferredRemovals_.erase(
            std::remove(deferredRemovals_.begin(), deferredRemovals_.end(), client),
            deferredRemovals_.end());
        removalsDeferred_.store(!deferredRemovals_.empty());
    }
    std::unique_lock<Mutex> lock(responseMutex_);
    auto slot = responses_.find(client);
    if (slot == responses_.end()) {
        responses_.emplace(client, ClientSlot());
        return;
    }
    // Registered again (a serial port enabled again): nothing of before.
    waitForWrite(lock, slot->second);
    purge(slot);
    slot->second.active = true;
    slot->second.flushing = false;
    slot->second.flushRequested = false;
    client->setRemovalRequested(false);
}

void MessageCoordinator::removeActiveClient(ProtocolClient* client)
{
    if (client == nullptr) {
        return;
    }
    // From inside a request (the request disables a port) the rest of the
    // removal would wait for that very request, and take the request queue
    // against the lock order; from the coordinator's own write it would wait
    // for itself. Such removals stop the writing at once and finish later.
    const bool deferred = CommandProcessor::getExecutingProcessor() != nullptr || onOwnThread();
    {
        std::unique_lock<Mutex> lock(responseMutex_);
        auto slot = responses_.find(client);
        if (slot != responses_.end()) {
            slot->second.active = false;
            if (!deferred) {
                waitForWrite(lock, slot->second);
                purge(slot);
                responses_.erase(slot);
            }
        }
    }
    if (deferred) {
        std::lock_guard<std::mutex> guard(deferredMutex_);
        if (std::find(deferredRemovals_.begin(), deferredRemovals_.end(), client) ==
            deferredRemovals_.end()) {
            deferredRemovals_.push_back(client);
        }
        removalsDeferred_.store(true);
        return;
    }
    finishRemoval(client);
}

void MessageCoordinator::runDeferredRemovals()
{
    // A removal deferred after this look is run by the next pass, as one
    // deferred after the swap below would be.
    if (!removalsDeferred_.load()) {
        return;
    }
    std::vector<ProtocolClient*> due;
    {
        std::lock_guard<std::mutex> guard(deferredMutex_);
        due.swap(deferredRemovals_);
        removalsDeferred_.store(false);
    }
    for (ProtocolClient* client : due) {
        finishRemoval(client);
    }
}

void MessageCoordinator::dropQueuedRequests(ProtocolClient* client)
{
    if (client == nullptr) {
        return;
    }
    // Waits for nothing: the transport thread must not stall on a long
    // request of whichever client.
    {
        LockGuard guard(requestQueueInOrder());
        pool_->dropQueuedRequests(client);
        dropQueuedEntries(client);
    }
    // The lines of the read this thread is handing over have not reached
    // the queue yet: they must not run after the cut either.
    for (auto it = tBatch.begin(); it != tBatch.end();) {
        if (it->first == client) {
            dropUnsupported(client, it->second);
            it = tBatch.erase(it);
        } else {
            ++it;
        }
    }
}

Mutex& MessageCoordinator::requestQueueInOrder()
{
    LockCheck::assertNotHeld(responseMutex_, "the coordinator's response mutex");
    return requestQueueMutex_;
}

void MessageCoordinator::dropQueuedEntries(ProtocolClient* client)
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    for (auto it = messages_.begin(); it != messages_.end();) {
        if (it->first == client) {
            dropUnsupported(client, it->second);
            it = messages_.erase(it);
        } else {
            ++it;
        }
    }
}

void MessageCoordinator::finishRemoval(ProtocolClient* client)
{
    {
        std::lock_guard<std::mutex> guard(deferredMutex_);
        deferredRemovals_.erase(
            std::remove(deferredRemovals_.begin(), deferredRemovals_.end(), client),
            deferredRemovals_.end());
        removalsDeferred_.store(!deferredRemovals_.empty());
    }
    LockGuard guard(requestQueueInOrder());
    // Waits for a running request of the client; its reply is then queued
    // (and dropped below), and none of its requests is left anywhere.
    pool_->unassignProcessorFromProtocolClient(client);
    dropQueuedEntries(client);
    pool_->removeClient(client);
    // No key of the client may stay behind: a new client can get its address.
    std::unique_lock<Mutex> lock(responseMutex_);
    auto slot = responses_.find(client);
    if (slot != responses_.end() && !slot->second.active) {
        waitForWrite(lock, slot->second);
        purge(slot);
        responses_.erase(slot);
    }
}
