#include "protocol/CommandProcessor.h"

#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ProtocolMessage.h"
#include "runtime/LockCheck.h"
#include "runtime/LockGuard.h"

#include <chrono>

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
      stopRequested_(false),
      currentMessage_(nullptr),
      syncCommand_(true),
      nextOwner_(nullptr),
      heldFor_(nullptr),
      noticesFollow_(nullptr),
      servedOwner_(nullptr)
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
    queueCondition_.notify_all();
    return Thread::stop();
}

void CommandProcessor::main()
{
    tOwnProcessor = this;
    while (isRunning()) {
        if (!waitForCommand()) {
            break;
        }
        handleCommand();
        // The coordinator hands over the next request, of whichever client
        // has its turn.
        if (MessageCoordinatorInterface* coordinator = getCoordinator()) {
            coordinator->tryGetPrioStateMessage(this);
        }
    }
}

bool CommandProcessor::waitForCommand()
{
    std::unique_lock<std::mutex> guard(queueInOrder());
    releaseHeldOutput(guard);
    // The flag is tested under the lock before every wait: stop() raises it
    // under the same lock, so its wake-up cannot fall between test and wait.
    queueCondition_.wait(guard, [this] { return stopRequested_ || !queue_.empty(); });
    if (stopRequested_) {
        // stop() clears the running flag next and then joins; a body that
        // returned before would leave it nothing to join.
        while (isRunning()) {
            queueCondition_.wait_for(guard, std::chrono::milliseconds(1));
        }
        return false;
    }
    LockGuard current(currentMessageLock_);
    currentMessage_ = queue_.front();
    servedOwner_ = currentMessage_->getOwner();
    requestStarted_ = std::chrono::steady_clock::now();
    queue_.pop_front();
    noteHead();
    return true;
}

bool CommandProcessor::onOwnThread() const
{
    return tOwnProcessor == this;
}

void CommandProcessor::holdOutputFor(ProtocolClient* client)
{
    if (heldFor_ == nullptr) {
        heldSince_ = std::chrono::steady_clock::now();
    }
    heldFor_ = client;
}

bool CommandProcessor::runsQuickly() const
{
    return std::chrono::steady_clock::now() - requestStarted_ < kMaxHold;
}

void CommandProcessor::releaseHeldOutput(std::unique_lock<std::mutex>& guard)
{
    // A request dropped meanwhile, or another client's next, ends the hold;
    // so does an empty queue, before the thread waits, and its age.
    while (heldFor_ != nullptr && (queue_.empty() || queue_.front()->getOwner() != heldFor_ ||
                                   std::chrono::steady_clock::now() - heldSince_ >= kMaxHold)) {
        ProtocolClient* client = heldFor_;
        heldFor_ = nullptr;
        guard.unlock();
        if (MessageCoordinatorInterface* coordinator = getCoordinator()) {
            coordinator->releaseHeldOutput(client);
        }
        guard.lock();
    }
}

void CommandProcessor::noteHead()
{
    nextOwner_.store(queue_.empty() ? nullptr : queue_.front()->getOwner());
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

    generator->startCommandExecution(owner, commandPath);
    handleCommandDefinedByProtocol();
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
        noteHead();
    }
    queueCondition_.notify_one();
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
        if (message->getOwner() != nullptr) {
            message->getOwner()->setRemoveable(true);
        }
        message->dispose();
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
        noteHead();
    }
    for (ProtocolMessage* message : dropped) {
        if (message->getOwner() != nullptr) {
            message->getOwner()->setRemoveable(true);
        }
        message->dispose();
    }
}
