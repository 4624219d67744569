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
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <set>

namespace {
constexpr const char* kTag = "MC";
constexpr useconds_t kStartPollUs = 10000;
std::mutex instanceMutex;

// A reply as it waits in a client's queue: its text alone. The request
// message it came from holds the request text too (9 KB), and is given back
// at once, so that what waits is what the queue counts.
class QueuedReply final : public Response
{
public:
    explicit QueuedReply(const String& text) : Response("", kBlockSize) { setResponse(text); }

    bool isDeletable() override { return handled_; }
    bool isReadyForClient(ProtocolClient*) override { return !handled_; }
    void setReadyForClient() override {}
    void setHandledByClient(ProtocolClient*) override { handled_ = true; }
    bool isReply() override { return true; }

private:
    // Its text is set once: blocks of a line's size, not of a reply's.
    static constexpr unsigned short kBlockSize = 64;
    bool handled_ = false;
};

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
      spinBudget_(CommandProcessor::spinBudget()),
      prioState_(false),
      nextDeadline_(RequestWait::Clock::time_point::max().time_since_epoch().count())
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
    std::multimap<RequestWait::Clock::time_point, std::shared_ptr<Step>> due;
    {
        LockGuard guard(requestQueueInOrder());
        for (auto& entry : requests_) {
            for (ProtocolMessage* message : entry.second.waiting) {
                delete message;
            }
            if (entry.second.parked != nullptr) {
                // Only unhooks it from its step: it is the request deleted here.
                (void)entry.second.parked->getWaits()->pendingStep()->takeParked();
                delete entry.second.parked;
            }
        }
        requests_.clear();
        turns_.clear();
        waitingTurns_.store(0);
        due.swap(deadlines_);
        nextDeadline_.store(RequestWait::Clock::time_point::max().time_since_epoch().count());
    }
    // What the steps started (a board's command, a beep) ends now; nothing
    // is parked any more to be resumed.
    for (auto& entry : due) {
        entry.second->expire();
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
    responseSignal_.reset(new SignalFile());
    // Fixed signals: sigaddset cannot refuse them.
    (void)requestSignal_->setSignals(kRequestSignal);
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
        dropRequestsOfCutOffClients();
        expireDueSteps();
        assignMessagesToProcessors();
        deliverResponses();
        cleanUpResponses();
        trimIfDue();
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
    if (wrotePass_ && spinBudget_.count() > 0) {
        // A batch's write left by a processor (leaveFlushToThread) is
        // likely followed by the next one: taken without a signal, which
        // would cost the processor more than the write it hands over.
        wrotePass_ = false;
        CommandProcessor::spinWhile(spinBudget_, [this] {
            return !workQueued_.load(std::memory_order_relaxed) && !stopping_.load();
        });
    }
    waiting_.store(true);
    if (workQueued_.exchange(false) || stopping_.load()) {
        // Queued during the pass: served by the next one, without a wait.
        waiting_.store(false);
        return;
    }
    const int ready = ::poll(waitSet_.data(), waitSet_.size(), waitTimeoutMs());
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
        // As above; a failed read leaves the wake-up for the next pass.
        (void)responseSignal_->read(&record);
    }
    if ((waitSet_[2].revents & POLLIN) != 0) {
        unsigned long long count = 0;
        // Only empties the counter; how many woke it does not matter.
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
        Bx3ProtocolMessage* request = Bx3ProtocolMessage::create(text, client);
        // On the transport's thread: the processor, which every client's
        // requests pass, only runs it.
        request->parseOnArrival();
        message = request;
    }
    if (tBatchDepth > 0) {
        tBatch.emplace_back(client, message);
        return;
    }
    {
        LockGuard guard(requestQueueInOrder());
        enqueue(client, message);
        if (assignOnArrival()) {
            return;
        }
    }
    wake(kRequestSignal, nullptr);
}

void MessageCoordinator::enqueue(ProtocolClient* client, ProtocolMessage* message)
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    const ProtocolType type = client != nullptr ? client->getProtocolType() : ProtocolType::None;
    if (message == nullptr || !pool_->isProtocolSupported(type)) {
        // No processor would ever take it.
        dropUnsupported(client, message);
        return;
    }
    ClientRequests& requests = requests_[client];
    requests.waiting.push_back(message);
    // A client in a turn, or with a parked request, takes its next turn
    // when that ends.
    queueTurn(client, requests);
}

void MessageCoordinator::queueTurn(ProtocolClient* client, ClientRequests& requests)
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    if (!requests.waiting.empty() && !requests.inTurn && !requests.busy()) {
        requests.inTurn = true;
        turns_.push_back(client);
        waitingTurns_.store(turns_.size());
    }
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
        for (const QueuedMessage& queued : tBatch) {
            enqueue(queued.first, queued.second);
        }
        assigned = assignOnArrival();
    }
    tBatch.clear();
    if (!assigned) {
        wake(kRequestSignal, nullptr);
    }
}

void MessageCoordinator::dropUnsupported(ProtocolClient* client, ProtocolMessage* message)
{
    if (message != nullptr && message->getOwner() == client) {
        message->dropUnanswered();
        return;
    }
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
    // Protocols without a free processor in this pass, by their number.
    unsigned int exhausted = 0;
    for (auto it = turns_.begin(); it != turns_.end();) {
        ProtocolClient* client = *it;
        const unsigned int typeBit = 1u << static_cast<unsigned int>(client->getProtocolType());
        CommandProcessor* processor = nullptr;
        if ((exhausted & typeBit) != 0 ||
            !pool_->freeCommandProcessorAvailable(client->getProtocolType(), &processor)) {
            // It keeps its place; a client of another protocol behind it
            // may find a processor.
            exhausted |= typeBit;
            putFrontMessageInPrioState(true);
            ++it;
            continue;
        }
        ClientRequests& requests = requests_[client];
        if (requests.waiting.empty()) {
            // Never listed so; nothing to hand over.
            requests.inTurn = false;
            it = turns_.erase(it);
            continue;
        }
        requests.inTurn = false;
        it = turns_.erase(it);
        waitingTurns_.store(turns_.size());
        startTurn(client, requests, processor);
    }
    waitingTurns_.store(turns_.size());
}

void MessageCoordinator::startTurn(ProtocolClient* client, ClientRequests& requests,
                                   CommandProcessor* processor)
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    // The turn's one clock reading; the processor compares its own.
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    CommandProcessor::Turn& turn = processor->turn();
    turn.client = client;
    turn.end = now + std::chrono::microseconds(turnTimeUs_.load());
    turn.requests = 0;
    turn.open = true;
    requests.servedBy = processor;
    pool_->assignProcessorToProtocolClient(client, processor);
    handOverBatch(requests, processor);
}

void MessageCoordinator::handOverBatch(ClientRequests& requests, CommandProcessor* processor)
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    CommandProcessor::Turn& turn = processor->turn();
    const std::size_t room = kTurnRequests - std::min(turn.requests, kTurnRequests);
    const std::size_t count = std::min(room, requests.waiting.size());
    const auto end = requests.waiting.begin() + static_cast<std::ptrdiff_t>(count);
    handOver_.assign(requests.waiting.begin(), end);
    requests.waiting.erase(requests.waiting.begin(), end);
    turn.requests += static_cast<unsigned int>(count);
    processor->processCommands(handOver_.data(), handOver_.size());
    handOver_.clear();
}

void MessageCoordinator::removeFromTurns(ProtocolClient* client, ClientRequests& requests)
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    if (requests.inTurn) {
        turns_.erase(std::find(turns_.begin(), turns_.end(), client));
        requests.inTurn = false;
        waitingTurns_.store(turns_.size());
    }
}

void MessageCoordinator::tryGetPrioStateMessage(CommandProcessor* processor)
{
    runDeferredRemovals();
    LockGuard guard(requestQueueInOrder());
    if (!endTurn(processor) || turns_.empty()) {
        return;
    }
    // This processor is free now: the next in turn is handed over here,
    // without waking the coordinator for it; a client that still has to
    // wait sets the state again.
    putFrontMessageInPrioState(false);
    assignQueued();
}

bool MessageCoordinator::endTurn(CommandProcessor* processor)
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    CommandProcessor::Turn& turn = processor->turn();
    ProtocolMessage* parked = processor->takeParkedRequest();
    if (!turn.open) {
        // Requests queued with the processor directly: no turn to end.
        letParkedGo(parked, false);
        return true;
    }
    std::deque<ProtocolMessage*> rest = processor->takeRestOfTurn();
    // The turn's client, unless its removal came meanwhile (then it may be
    // gone: only its address is compared, and nothing of it is touched).
    auto found = requests_.find(const_cast<ProtocolClient*>(turn.client));
    if (found == requests_.end() || found->second.servedBy != processor) {
        // Its removal has taken its queued requests already.
        for (ProtocolMessage* message : rest) {
            message->dispose();
        }
        letParkedGo(parked, true);
        turn.open = false;
        turn.client = nullptr;
        return true;
    }
    ProtocolClient* client = found->first;
    ClientRequests& requests = found->second;
    const bool dropped = client->isRemovalRequested() || client->isCutOff();
    if (dropped) {
        for (ProtocolMessage* message : rest) {
            message->dropUnanswered();
        }
        rest.clear();
    }
    // What did not start goes back, ahead of what came meanwhile.
    requests.waiting.insert(requests.waiting.begin(), rest.begin(), rest.end());
    if (parked != nullptr) {
        const std::shared_ptr<Step>& step = parked->getWaits()->pendingStep();
        if (dropped) {
            letParkedGo(parked, false);
        } else if (step->park(parked)) {
            requests.parked = parked;
            keepUntilDue(step);
        } else {
            // Finished during its own pass: it runs again at once.
            requests.waiting.push_front(parked);
        }
    } else if (rest.empty() && !requests.waiting.empty() && processor->turnMayGoOn(kTurnRequests)) {
        // Its requests that came meanwhile, in the same turn.
        handOverBatch(requests, processor);
        return false;
    }
    requests.servedBy = nullptr;
    // False only when the binding names another processor, which keeps it.
    (void)pool_->releaseClient(client, processor);
    turn.open = false;
    turn.client = nullptr;
    // Behind every client that waits already.
    queueTurn(client, requests);
    return true;
}

void MessageCoordinator::letParkedGo(ProtocolMessage* parked, bool clientGone)
{
    if (parked == nullptr) {
        return;
    }
    keepUntilDue(parked->getWaits()->pendingStep());
    if (clientGone) {
        parked->dispose();
    } else {
        parked->dropUnanswered();
    }
}

void MessageCoordinator::keepUntilDue(const std::shared_ptr<Step>& step)
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    if (step->isFinished()) {
        return;
    }
    const RequestWait::Clock::time_point deadline = step->getDeadline();
    deadlines_.emplace(deadline, step);
    const RequestWait::Clock::rep due = deadline.time_since_epoch().count();
    if (due < nextDeadline_.load()) {
        nextDeadline_.store(due);
        // The thread's wait ends by then.
        if (!onOwnThread()) {
            wake(kRequestSignal, nullptr);
        }
    }
}

void MessageCoordinator::abandonParked(ClientRequests& requests)
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    ProtocolMessage* parked = requests.parked;
    if (parked == nullptr) {
        return;
    }
    requests.parked = nullptr;
    // A finish that comes now finds nothing to resume; the step stays
    // until its deadline, where its expiry undoes what it started.
    (void)parked->getWaits()->pendingStep()->takeParked();
    parked->dropUnanswered();
}

void MessageCoordinator::resumeRequest(const std::shared_ptr<Step>& step)
{
    if (!step) {
        return;
    }
    bool assigned = true;
    {
        LockGuard guard(requestQueueInOrder());
        ProtocolMessage* parked = step->takeParked();
        if (parked == nullptr) {
            return;  // dropped with its client
        }
        // Finished: its expiry has nothing left to undo.
        auto range = deadlines_.equal_range(step->getDeadline());
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == step) {
                deadlines_.erase(it);
                break;
            }
        }
        ProtocolClient* client = parked->getOwner();
        ClientRequests& requests = requests_[client];
        requests.parked = nullptr;
        requests.waiting.push_front(parked);
        queueTurn(client, requests);
        assigned = assignOnArrival();
    }
    if (!assigned) {
        wake(kRequestSignal, nullptr);
    }
}

void MessageCoordinator::expireDueSteps()
{
    const RequestWait::Clock::time_point now = RequestWait::Clock::now();
    if (now.time_since_epoch().count() < nextDeadline_.load()) {
        return;
    }
    std::vector<std::shared_ptr<Step>> due;
    {
        LockGuard guard(requestQueueInOrder());
        auto end = deadlines_.upper_bound(now);
        for (auto it = deadlines_.begin(); it != end; ++it) {
            due.push_back(std::move(it->second));
        }
        deadlines_.erase(deadlines_.begin(), end);
        nextDeadline_.store(deadlines_.empty()
                                ? RequestWait::Clock::time_point::max().time_since_epoch().count()
                                : deadlines_.begin()->first.time_since_epoch().count());
    }
    // Without a lock: the expiry undoes what the step started, and a
    // parked request is resumed.
    for (const std::shared_ptr<Step>& step : due) {
        step->expire();
    }
}

int MessageCoordinator::waitTimeoutMs() const
{
    const int idle = static_cast<int>(idleWaitMs_.load());
    const RequestWait::Clock::rep due = nextDeadline_.load();
    if (due == RequestWait::Clock::time_point::max().time_since_epoch().count()) {
        return idle;
    }
    const RequestWait::Clock::duration left =
        RequestWait::Clock::time_point(RequestWait::Clock::duration(due)) -
        RequestWait::Clock::now();
    if (left <= RequestWait::Clock::duration::zero()) {
        return 0;
    }
    // Rounded up: a wait that ends before the deadline only costs a pass.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, idle));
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
        // Queued, or cut off: the thread has to write or to drop the
        // client's requests either way.
        (void)queueFor(slot, response);
    }
    wake(kResponseSignal, client);
}

std::size_t MessageCoordinator::countedBytes(Response* response)
{
    return response->getResponse().size() + kQueuedResponseOverhead;
}

std::size_t MessageCoordinator::unreadBytes(const ClientSlot& state,
                                            const ProtocolClient* client) const
{
    return state.queuedBytes + client->getUnsentOutputBytes();
}

bool MessageCoordinator::queueFor(Slots::iterator slot, Response* response)
{
    LockCheck::assertHeld(responseMutex_, "the coordinator's response mutex");
    ClientSlot& state = slot->second;
    // What is unread already, not counting this one: a single reply larger
    // than the bound still reaches a client that reads.
    if (unreadBytes(state, slot->first) > kMaxUnreadBytes) {
        dropFor(slot->first, response);
        cutOff(slot);
        return false;
    }
    if (response->asProtocolMessage() != nullptr && response->isReadyForClient(slot->first)) {
        auto* text = new QueuedReply(response->getResponse());
        dropFor(slot->first, response);
        response = text;
    }
    state.queue.push_back(response);
    state.queuedBytes += countedBytes(response);
    state.peakBytes = std::max(state.peakBytes, state.queuedBytes);
    return true;
}

void MessageCoordinator::cutOff(Slots::iterator slot)
{
    LockCheck::assertHeld(responseMutex_, "the coordinator's response mutex");
    ProtocolClient* client = slot->first;
    ClientSlot& state = slot->second;
    CpuLog::getLog()->log(Log::Warning, "Client", static_cast<unsigned int>(kMaxUnreadBytes),
                          "%s sends faster than it is served: cut off with %zu bytes unread",
                          client->getName().data(), unreadBytes(state, client));
    state.active = false;
    client->setCutOff(true);
    purge(slot);
    if (state.peakBytes >= kTrimAfterBytes) {
        trimDue_.store(true);
    }
    noteDroppedClient(client);
}

void MessageCoordinator::noteDroppedClient(ProtocolClient* client)
{
    LockCheck::assertHeld(responseMutex_, "the coordinator's response mutex");
    if (std::find(cutOffs_.begin(), cutOffs_.end(), client) == cutOffs_.end()) {
        cutOffs_.push_back(client);
    }
    cutOffsDue_.store(true);
}

void MessageCoordinator::dropRequestsOfCutOffClients()
{
    if (!cutOffsDue_.load()) {
        return;
    }
    // The request queue first: a client's removal takes it before it takes
    // the client out of cutOffs_, so no client here is gone meanwhile.
    LockGuard guard(requestQueueInOrder());
    std::vector<ProtocolClient*> due;
    {
        std::lock_guard<Mutex> responses(responseMutex_);
        due.swap(cutOffs_);
        cutOffsDue_.store(false);
    }
    for (ProtocolClient* client : due) {
        dropRequestsOf(client);
    }
    assignQueued();
}

void MessageCoordinator::trimIfDue()
{
    if (trimDue_.exchange(false)) {
        trimMemory();
    }
}

void MessageCoordinator::trimMemory()
{
#ifdef __GLIBC__
    // Freed, a large backlog stays with the process: glibc gives back only
    // the top of its heaps by itself.
    (void)malloc_trim(0);
#endif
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
    // The client's next request is next on this processor (queued in it,
    // or its turn goes on and more of its requests are on their way), or
    // its own change notices come right after this reply: they follow in
    // the same write. Bounded, so that a long pipeline does not pile up in
    // the transport.
    CommandProcessor* processor = CommandProcessor::getExecutingProcessor();
    const std::size_t size = response->getResponse().size();
    const ProtocolClient* next = processor->nextQueuedOwner();
    const bool ownIsNext =
        next == client ||
        (next == nullptr && processor->turn().client == client &&
         processor->turnMayGoOn(kTurnRequests) && client->getPendingCommandCount() > 1);
    const bool closing = client->hasClosedItsSide();
    const bool hold = processor->onOwnThread() && !closing &&
                      (ownIsNext || processor->noticesFollowReplyTo(client)) &&
                      state.heldBytes + size < kMaxBatchBytes;
    if (hold) {
        const bool taken = queueWithTransport(client, response);
        if (taken && state.active) {
            state.held = true;
            state.heldBytes += size;
            processor->holdOutputFor(client);
        }
        settle(slot, lock,
               taken ? ProtocolClient::FlushResult::Done : ProtocolClient::FlushResult::Failed);
        return;
    }
    if (processor->onOwnThread() && state.held && !closing && waitingTurns_.load() != 0) {
        // The last reply of a batch while other clients wait: the batch
        // goes out from the thread, and the processor serves them.
        if (!queueWithTransport(client, response)) {
            settle(slot, lock, ProtocolClient::FlushResult::Failed);
            return;
        }
        leaveFlushToThread(slot, lock);
        return;
    }
    // The slot stays while it is marked writing (removals wait for it), and
    // whatever comes for the client meanwhile is queued behind this.
    settle(slot, lock, write(client, lock, state, &response, 1, true));
}

bool MessageCoordinator::queueWithTransport(ProtocolClient* client, Response* response)
{
    LockCheck::assertHeld(responseMutex_, "the coordinator's response mutex");
    // Only into the transport's buffer, which never blocks nor calls back:
    // under the lock, without handing the slot to a writer.
    const bool taken = !client->isRemovalRequested();
    if (taken) {
        client->queueOutput(response->getResponse());
    }
    dropFor(client, response);
    return taken;
}

void MessageCoordinator::leaveFlushToThread(Slots::iterator slot, std::unique_lock<Mutex>& lock)
{
    ClientSlot& state = slot->second;
    state.held = false;
    state.heldBytes = 0;
    if (state.active) {
        // Until the thread has flushed, the client's next responses queue
        // behind: its order stays.
        state.flushRequested = true;
    }
    sweepRetired();
    lock.unlock();
    wake(kResponseSignal, slot->first);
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

void MessageCoordinator::handOverHeldOutput(ProtocolClient* client)
{
    if (client->hasClosedItsSide()) {
        // Only its write tells whether the peer is still there.
        releaseHeldOutput(client);
        return;
    }
    std::unique_lock<Mutex> lock(responseMutex_);
    auto slot = responses_.find(client);
    if (slot == responses_.end() || !slot->second.held || slot->second.writing ||
        slot->second.flushing || slot->second.flushRequested) {
        return;
    }
    leaveFlushToThread(slot, lock);
}

void MessageCoordinator::settle(Slots::iterator slot, std::unique_lock<Mutex>& lock,
                                ProtocolClient::FlushResult result)
{
    ProtocolClient* client = slot->first;
    ClientSlot& state = slot->second;
    if (result == ProtocolClient::FlushResult::Failed || client->isRemovalRequested()) {
        // Nothing reaches the peer any more: its requests are not run.
        state.active = false;
        noteDroppedClient(client);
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
        if (response->isReply()) {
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
    slot->second.queuedBytes = 0;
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
        wrotePass_ = true;
        if (result == ProtocolClient::FlushResult::Failed || client->isRemovalRequested()) {
            state.active = false;
            state.flushing = false;
            noteDroppedClient(client);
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
            const std::size_t counted = countedBytes(*it);
            state.queuedBytes -= std::min(counted, state.queuedBytes);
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

bool MessageCoordinator::mayQueueOwnOutput(ProtocolClient* client)
{
    {
        std::lock_guard<Mutex> guard(responseMutex_);
        auto slot = responses_.find(client);
        if (slot == responses_.end()) {
            return true;
        }
        if (!slot->second.active) {
            return false;
        }
        // The same rule as for a reply: what is unread already.
        const std::size_t unread = unreadBytes(slot->second, client);
        slot->second.peakBytes = std::max(slot->second.peakBytes, unread);
        if (unread <= kMaxUnreadBytes) {
            return true;
        }
        cutOff(slot);
    }
    // The thread drops the client's requests.
    wake(kResponseSignal, client);
    return false;
}

void MessageCoordinator::giveMemoryBack()
{
    trimDue_.store(true);
    wake(kResponseSignal, nullptr);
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
    slot->second.peakBytes = 0;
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
    bool trim = false;
    {
        std::unique_lock<Mutex> lock(responseMutex_);
        auto slot = responses_.find(client);
        if (slot != responses_.end()) {
            slot->second.active = false;
            if (!deferred) {
                waitForWrite(lock, slot->second);
                purge(slot);
                trim = slot->second.peakBytes >= kTrimAfterBytes;
                responses_.erase(slot);
            }
        }
    }
    if (trim) {
        trimDue_.store(true);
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
        dropRequestsOf(client);
        assignQueued();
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
    auto found = requests_.find(client);
    if (found == requests_.end()) {
        return;
    }
    std::deque<ProtocolMessage*> waiting;
    waiting.swap(found->second.waiting);
    removeFromTurns(client, found->second);
    abandonParked(found->second);
    for (ProtocolMessage* message : waiting) {
        dropUnsupported(client, message);
    }
}

void MessageCoordinator::dropRequestsOf(ProtocolClient* client)
{
    LockCheck::assertHeld(requestQueueMutex_, "the coordinator's request queue mutex");
    dropQueuedEntries(client);
    // The processor whose turn it is ends that turn itself; how many were
    // dropped is not told to anyone.
    (void)pool_->dropQueuedRequests(client);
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
    bool trim = false;
    {
        LockGuard guard(requestQueueInOrder());
        // Waits for a running request of the client; its reply is then
        // queued (and dropped below), and none of its requests is left
        // anywhere.
        pool_->unassignProcessorFromProtocolClient(client);
        dropQueuedEntries(client);
        requests_.erase(client);
        pool_->removeClient(client);
        // No key of the client may stay behind: a new client can get its
        // address.
        {
            std::unique_lock<Mutex> lock(responseMutex_);
            cutOffs_.erase(std::remove(cutOffs_.begin(), cutOffs_.end(), client), cutOffs_.end());
            auto slot = responses_.find(client);
            if (slot != responses_.end() && !slot->second.active) {
                waitForWrite(lock, slot->second);
                purge(slot);
                trim = slot->second.peakBytes >= kTrimAfterBytes;
                responses_.erase(slot);
            }
        }
        // Its processor is free for the next in turn if it had its request.
        assignQueued();
    }
    if (trim || trimDue_.load()) {
        trimDue_.store(false);
        trimMemory();
    }
}
