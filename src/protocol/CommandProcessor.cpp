#include "protocol/CommandProcessor.h"

#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ProtocolMessage.h"
#include "protocol/RequestWait.h"
#include "runtime/LockCheck.h"
#include "runtime/LockGuard.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {
thread_local CommandProcessor* tExecutingProcessor = nullptr;
// The processor whose own thread this is.
thread_local const CommandProcessor* tOwnProcessor = nullptr;

// Marks the calling thread as running a request of the processor.
class ExecutingScope
{
public:
    explicit ExecutingScope(CommandProcessor* processor) : previous_(tExecutingProcessor)
    {
        tExecutingProcessor = processor;
    }
    ~ExecutingScope() { tExecutingProcessor = previous_; }
    ExecutingScope(const ExecutingScope&) = delete;
    ExecutingScope& operator=(const ExecutingScope&) = delete;

private:
    CommandProcessor* previous_;
};
}  // namespace

CommandProcessor::CommandProcessor(const char* name)
    : Thread(name),
      turnPending_(false),
      stopRequested_(false),
      currentMessage_(nullptr),
      syncCommand_(true),
      nextOwner_(nullptr),
      heldFor_(nullptr),
      noticesFollow_(nullptr),
      parked_(nullptr),
      spinBudget_(spinBudget())
{}

CommandProcessor::~CommandProcessor()
{
    stop();
    dropQueue();
}

CommandProcessor* CommandProcessor::getExecutingProcessor()
{
    return tExecutingProcessor;
}

int CommandProcessor::start()
{
    {
        std::lock_guard<std::mutex> guard(queueInOrder());
        stopRequested_ = false;
    }
    return Thread::start();
}

int CommandProcessor::stop()
{
    if (!isRunning()) {
        return Thread::stop();
    }
    {
        std::lock_guard<std::mutex> guard(queueInOrder());
        stopRequested_ = true;
    }
    wakeUp();
    return Thread::stop();
}

void CommandProcessor::main()
{
    tOwnProcessor = this;
    boundary_ = std::chrono::steady_clock::now();
    bool waited = false;
    while (isRunning()) {
        const Next next = waitForCommand();
        if (next == Next::Stop) {
            break;
        }
        bool turnOver = next == Next::TurnOver;
        if (next == Next::Request) {
            handleCommand();
            turnOver = atBoundary(waited);
        }
        waited = false;
        if (turnOver) {
            // A client that had one request in its turn likely waits for
            // its answer to send the next (see sleep).
            spinFirst_ = turn_.requests <= 1 && spinBudget_.count() > 0;
            // The coordinator takes what of the turn did not start, and
            // hands over more of it or the next client's.
            if (MessageCoordinatorInterface* coordinator = getCoordinator()) {
                coordinator->tryGetPrioStateMessage(this);
            }
            std::lock_guard<std::mutex> guard(queueInOrder());
            waited = queue_.empty();
            // Nothing handed over meanwhile: the turn is over here, whether
            // or not the coordinator took its rest (a new turn brings a
            // request with it).
            if (queue_.empty()) {
                turnPending_ = false;
            }
        }
    }
}

CommandProcessor::Next CommandProcessor::waitForCommand()
{
    std::unique_lock<std::mutex> guard(queueInOrder());
    skipRequestsOfDroppedClients();
    // The turn's end is told before the held replies go: the coordinator
    // may hand over more of the same client's, which they then precede.
    if (queue_.empty() && turnPending_ && !stopRequested_) {
        return Next::TurnOver;
    }
    releaseHeldOutput(guard);
    bool waited = false;
    // The flag is tested under the lock before every wait: stop() raises it
    // under the same lock, so its wake-up cannot fall between test and wait.
    while (!stopRequested_ && queue_.empty() && !turnPending_) {
        sleep(guard, nullptr, spinFirst_);
        spinFirst_ = false;
        waited = true;
        skipRequestsOfDroppedClients();
    }
    if (stopRequested_) {
        // stop() clears the running flag next and then joins; a body that
        // returned before would leave it nothing to join.
        const timespec pause{0, 1000000};
        while (isRunning()) {
            sleep(guard, &pause, false);
        }
        return Next::Stop;
    }
    if (queue_.empty()) {
        return Next::TurnOver;
    }
    if (waited) {
        // The request starts now, not when the thread went to sleep.
        boundary_ = std::chrono::steady_clock::now();
    }
    LockGuard current(currentMessageLock_);
    currentMessage_ = queue_.front();
    queue_.pop_front();
    noteHead();
    return Next::Request;
}

void CommandProcessor::skipRequestsOfDroppedClients()
{
    while (!queue_.empty()) {
        ProtocolMessage* message = queue_.front();
        ProtocolClient* owner = message->getOwner();
        if (owner == nullptr || (!owner->isRemovalRequested() && !owner->isCutOff())) {
            return;
        }
        // Nothing of it reaches the peer any more; the coordinator drops
        // the rest of what it sent.
        queue_.pop_front();
        noteHead();
        message->dropUnanswered();
    }
}

bool CommandProcessor::atBoundary(bool waited)
{
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    const bool ranLong = !waited && now - boundary_ >= kMaxHold;
    boundary_ = now;
    if (heldFor_ != nullptr && (ranLong || now - heldSince_ >= kMaxHold)) {
        ProtocolClient* client = heldFor_;
        heldFor_ = nullptr;
        if (MessageCoordinatorInterface* coordinator = getCoordinator()) {
            coordinator->releaseHeldOutput(client);
        }
    }
    return parked_ != nullptr || now >= turn_.end;
}

bool CommandProcessor::onOwnThread() const
{
    return tOwnProcessor == this;
}

void CommandProcessor::holdOutputFor(ProtocolClient* client)
{
    if (heldFor_ == nullptr) {
        // The start of the request that holds: no clock reading of its own.
        heldSince_ = boundary_;
    }
    heldFor_ = client;
}

void CommandProcessor::releaseHeldOutput(std::unique_lock<std::mutex>& guard)
{
    // A request dropped meanwhile, or another client's next, ends the hold;
    // so does an empty queue, before the thread waits.
    while (heldFor_ != nullptr && (queue_.empty() || queue_.front()->getOwner() != heldFor_)) {
        ProtocolClient* client = heldFor_;
        heldFor_ = nullptr;
        const bool moreToDo = !queue_.empty();
        guard.unlock();
        if (MessageCoordinatorInterface* coordinator = getCoordinator()) {
            // With another client's request to run, the write need not be
            // this thread's.
            if (moreToDo) {
                coordinator->handOverHeldOutput(client);
            } else {
                coordinator->releaseHeldOutput(client);
            }
        }
        guard.lock();
    }
}

void CommandProcessor::noteHead()
{
    const ProtocolClient* head = queue_.empty() ? nullptr : queue_.front()->getOwner();
    // Within a turn the head's owner stays: no store, no write to the line.
    if (nextOwner_.load(std::memory_order_relaxed) != head) {
        nextOwner_.store(head);
    }
}

void CommandProcessor::handleCommand()
{
    LockGuard guard(currentMessageLock_);
    ProtocolMessage* message = currentMessage_;
    if (message == nullptr) {
        return;
    }
    ExecutingScope executing(this);
    ProtocolClient* owner = message->getOwner();
    NotificationGenerator* generator = NotificationGenerator::getInstance();
    // Taken before the parser cuts the text; the same text ends the hold-back.
    const String& commandPath = message->getCommandPath();
    RequestWait* waits = message->getWaits();
    const bool resumed = waits != nullptr && waits->hasSteps();
    if (resumed) {
        waits->beginPass();
    } else {
        // Once for the request, however many passes it takes.
        generator->startCommandExecution(owner, commandPath);
    }
    {
        MessageCoordinatorInterface* coordinator = getCoordinator();
        const bool mayWait =
            onOwnThread() && coordinator != nullptr && coordinator->keepsWaitingRequests();
        // Only the processor's own thread lets a request wait without it.
        RequestWait::Scope scope(mayWait ? message : nullptr, coordinator);
        handleCommandDefinedByProtocol();
    }
    if (message->isWaiting()) {
        // No reply yet, and the hold-back of its notices stays: the request
        // runs again once what it waits for is there.
        currentMessage_ = nullptr;
        parked_ = message;
        return;
    }
    if (onOwnThread() && generator->hasHeldBack(owner)) {
        noticesFollow_ = owner;
    }
    sendResponse();
    noticesFollow_ = nullptr;
    generator->endCommandExecution(owner, commandPath);
    generator->sendNotifications(owner);
    currentMessage_ = nullptr;
    const bool leftToThis = message->isLeftToProcessor();
    // From here on the coordinator may delete the message, unless it was
    // left to this thread.
    message->setCommandProcessorDone();
    if (leftToThis) {
        message->dispose();
    }
}

void CommandProcessor::sendResponse()
{
    LockCheck::assertHeld(currentMessageLock_, "the processor's current-message lock");
    currentMessage_->setReadyForClient();
    if (MessageCoordinatorInterface* coordinator = getCoordinator()) {
        coordinator->addResponse(currentMessage_->getOwner(), currentMessage_);
    }
}

void CommandProcessor::sleep(std::unique_lock<std::mutex>& guard, const timespec* timeout,
                             bool spin)
{
    // Read under the queue lock: a hand-over after the unlock changes the
    // word, and the wait returns at once.
    const std::uint32_t seen = wakeups_.load();
    guard.unlock();
    if (spin) {
        // Waking a sleeping thread on another CPU costs the waker and the
        // woken more than a request (an interrupt between the CPUs, the
        // scheduler): a request that comes within a round trip is taken
        // without.
        spinWhile(spinBudget_, [&] { return wakeups_.load(std::memory_order_relaxed) == seen; });
    }
    if (wakeups_.load() == seen) {
        sleeping_.store(true);
        // Woken, timed out, interrupted or changed before: the caller looks
        // at the queue again either way.
        (void)::syscall(SYS_futex, &wakeups_, FUTEX_WAIT_PRIVATE, seen, timeout, nullptr, 0);
        sleeping_.store(false);
    }
    guard.lock();
}

std::chrono::microseconds CommandProcessor::spinBudget()
{
    return std::thread::hardware_concurrency() > 1 ? kSpinBeforeSleep
                                                   : std::chrono::microseconds::zero();
}

void CommandProcessor::relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

void CommandProcessor::wakeUp()
{
    wakeups_.fetch_add(1);
    // A thread that is not asleep finds the queue changed before it sleeps.
    if (sleeping_.load()) {
        // How many woke does not matter: the count changed for any sleeper.
        (void)::syscall(SYS_futex, &wakeups_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
}

void CommandProcessor::processCommand(ProtocolMessage* message)
{
    if (message != nullptr) {
        processCommands(&message, 1);
    }
}

void CommandProcessor::processCommands(ProtocolMessage* const* messages, std::size_t count)
{
    if (count == 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(queueInOrder());
        queue_.insert(queue_.end(), messages, messages + count);
        turnPending_ = true;
        noteHead();
    }
    wakeUp();
}

std::deque<ProtocolMessage*> CommandProcessor::takeRestOfTurn()
{
    std::deque<ProtocolMessage*> rest;
    std::lock_guard<std::mutex> guard(queueInOrder());
    rest.swap(queue_);
    turnPending_ = false;
    noteHead();
    return rest;
}

ProtocolMessage* CommandProcessor::takeParkedRequest()
{
    ProtocolMessage* parked = parked_;
    parked_ = nullptr;
    return parked;
}

void CommandProcessor::removeProtocolMessage(ProtocolClient* client)
{
    dropQueued(client, true);
}

std::size_t CommandProcessor::dropQueuedMessages(ProtocolClient* client)
{
    return dropQueued(client, false);
}

std::size_t CommandProcessor::dropQueued(ProtocolClient* client, bool waitForRunning)
{
    std::deque<ProtocolMessage*> dropped;
    {
        std::lock_guard<std::mutex> guard(queueInOrder());
        if (waitForRunning) {
            // Waits for a running request; by then its reply is queued, and
            // with the queue held the processor starts no other.
            LockGuard current(currentMessageLock_);
        }
        for (auto it = queue_.begin(); it != queue_.end();) {
            if ((*it)->getOwner() == client) {
                dropped.push_back(*it);
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
        noteHead();
    }
    for (ProtocolMessage* message : dropped) {
        // Never executed, so never counted down by the processor.
        message->dropUnanswered();
    }
    return dropped.size();
}

void CommandProcessor::setProtocolMessage(ProtocolMessage* message)
{
    LockGuard guard(currentMessageLock_);
    currentMessage_ = message;
}

void CommandProcessor::handleCommand(ProtocolMessage* message)
{
    LockGuard guard(currentMessageLock_);
    currentMessage_ = message;
    handleCommand();
}

std::mutex& CommandProcessor::queueInOrder()
{
    LockCheck::assertNotHeld(currentMessageLock_, "the processor's current-message lock");
    return queueLock_;
}

MessageCoordinatorInterface* CommandProcessor::getCoordinator() const
{
    return NotificationGenerator::getInstance()->getMessageCoordinator();
}

void CommandProcessor::dropQueue()
{
    std::deque<ProtocolMessage*> dropped;
    {
        std::lock_guard<std::mutex> guard(queueInOrder());
        dropped.swap(queue_);
        turnPending_ = false;
        noteHead();
    }
    if (parked_ != nullptr) {
        dropped.push_back(parked_);
        parked_ = nullptr;
    }
    for (ProtocolMessage* message : dropped) {
        message->dropUnanswered();
    }
}
