#pragma once

#include "protocol/ProtocolType.h"
#include "runtime/RecursiveMutex.h"
#include "runtime/Thread.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>

class MessageCoordinatorInterface;
class ProtocolClient;
class ProtocolMessage;

// A worker thread that executes the requests of one protocol one at a time,
// in the order the coordinator hands them over. The coordinator hands over
// a client's turn at once: its waiting requests, up to the turn's count,
// which the thread runs one after the other without asking the coordinator
// between them; it tells the coordinator (tryGetPrioStateMessage) only when
// the turn has nothing more it may run: every request of it has ended, the
// turn's time is up, or its request waits for a board, a peer or a timer
// (takeParkedRequest). The clock is read once between two requests, for the
// turn's time and for the replies held back (holdOutputFor).
//
// Queued messages belong to the processor; a handled one goes back to the
// coordinator as its reply.
//
// Lock order: queueLock, then currentMessageLock. The thread never asks for
// queueLock while it holds currentMessageLock, and it holds
// currentMessageLock for the whole of one request, so that a removal of the
// request's client waits until the request is finished.
class CommandProcessor : public Thread
{
public:
    explicit CommandProcessor(const char* name);
    // Stops the thread; messages still queued are deleted unexecuted.
    ~CommandProcessor() override;

    [[nodiscard]] int start() override;
    // -1 when the thread is not running, else the join result.
    int stop() override;

    virtual ProtocolType getProtocolType() = 0;
    // Runs the current message: hold-back, execution, reply, notifications.
    virtual void handleCommand();
    virtual void handleCommandDefinedByProtocol() = 0;

    // Queues the message (taking it over) and wakes the thread.
    void processCommand(ProtocolMessage* message);
    // Queues the messages in their order, with one lock and one wake-up, as
    // (part of) the turn the coordinator has opened here.
    void processCommands(ProtocolMessage* const* messages, std::size_t count);
    // The coordinator's side, under its request lock, once the turn has
    // nothing more it may run: what of it did not start, in its order, and
    // the turn is over here.
    std::deque<ProtocolMessage*> takeRestOfTurn();
    // In tryGetPrioStateMessage, on the processor's thread: the request of
    // the turn whose pass ended waiting (RequestWait), handed over once.
    ProtocolMessage* takeParkedRequest();

    // The coordinator's record of the turn this processor serves: whose,
    // until when, and how many of its requests so far. Written under the
    // coordinator's request lock only while no turn is open here
    // (and its count while the thread waits in tryGetPrioStateMessage), so
    // the processor's thread reads it without a lock while the turn runs.
    struct Turn
    {
        const ProtocolClient* client = nullptr;
        std::chrono::steady_clock::time_point end{};
        unsigned int requests = 0;
        bool open = false;
    };
    Turn& turn() { return turn_; }
    const Turn& turn() const { return turn_; }
    // The turn may hand over more of its client's requests: count and time
    // (at the last boundary) allow it.
    bool turnMayGoOn(unsigned int maxRequests) const
    {
        return turn_.open && turn_.requests < maxRequests && boundary_ < turn_.end;
    }
    // Deletes the client's queued messages unexecuted; waits while a request
    // runs. Never called from inside a request (that would invert the lock
    // order): the coordinator defers such removals.
    void removeProtocolMessage(ProtocolClient* client);
    // Deletes the client's queued messages unexecuted; a running request
    // goes on to its end. The count deleted.
    std::size_t dropQueuedMessages(ProtocolClient* client);

    void setSyncCommand(bool sync) { syncCommand_.store(sync); }
    bool getSyncCommand() const { return syncCommand_.load(); }

    // Offered for running a message directly, outside the queue.
    void setProtocolMessage(ProtocolMessage* message);
    void handleCommand(ProtocolMessage* message);

    // The processor whose request runs on the calling thread, or null.
    static CommandProcessor* getExecutingProcessor();
    // On the thread that runs the processor's request: it is message.
    bool runs(const ProtocolMessage* message) const { return currentMessage_ == message; }

    // The owner of the request at the head of the queue, or null; read
    // without the queue lock, so it may be a moment old.
    const ProtocolClient* nextQueuedOwner() const { return nextOwner_.load(); }
    // On the processor's thread: the coordinator left the client's written
    // replies with its transport unflushed, as the client's next request is
    // next. They go out (releaseHeldOutput) before a request of another
    // client runs or the thread waits, and before a request starts once
    // they have waited kMaxHold.
    // A request that ran kMaxHold or more has its replies released at its
    // end: behind a slow one the next is likely slow too, and nothing would
    // be gained.
    void holdOutputFor(ProtocolClient* client);
    static constexpr std::chrono::microseconds kMaxHold{1000};
    // How long the thread looks for the next request before it sleeps,
    // after a turn of one request (a client that waits for each answer),
    // on a machine of more than one CPU.
    static constexpr std::chrono::microseconds kSpinBeforeSleep{50};
    // What a thread about to sleep may spin first: kSpinBeforeSleep, none
    // on one CPU (what it waits for could not run meanwhile).
    static std::chrono::microseconds spinBudget();
    // Looks again while `goOn` holds, for at most `budget`, telling the CPU
    // that it spins.
    template <typename GoOn>
    static void spinWhile(std::chrono::microseconds budget, GoOn goOn)
    {
        const auto until = std::chrono::steady_clock::now() + budget;
        while (goOn() && std::chrono::steady_clock::now() < until) {
            relax();
        }
    }
    // On the processor's thread, while the reply is handed over: change
    // notices held back for the reply's client follow it at once, so the
    // reply may wait for them in the transport and leave in their write.
    bool noticesFollowReplyTo(const ProtocolClient* client) const
    {
        return noticesFollow_ != nullptr && noticesFollow_ == client;
    }
    // The calling thread is the processor's own (not a request run from
    // outside through handleCommand(message)): only it releases held output.
    bool onOwnThread() const;

protected:
    void main() override;
    // What the thread is to do next.
    enum class Next {
        Stop,      // stop() came
        Request,   // the current message is the next request of the turn
        TurnOver,  // the turn handed over has nothing left here
    };
    Next waitForCommand();
    void sendResponse();

    // Valid only on the processor's thread, during handleCommand.
    ProtocolMessage* getCurrentMessage() const { return currentMessage_; }
    MessageCoordinatorInterface* getCoordinator() const;

private:
    std::size_t dropQueued(ProtocolClient* client, bool waitForRunning);
    // Between two requests (one clock reading): the replies held back for
    // a request that ran long or held long go out; true when the turn's
    // time is up or its request waits.
    bool atBoundary(bool waited);
    // With queueLock held: a request whose client is to be dropped (a
    // failed write, a reset) does not run; it is deleted unanswered.
    void skipRequestsOfDroppedClients();
    // The queue lock, checked to be taken before the current-message lock.
    std::mutex& queueInOrder();
    void dropQueue();
    // With queueLock held, after every change of the queue.
    void noteHead();
    // With queueLock held: waits (the lock released) for wakeUp() or the
    // time-out (null: none). A futex of its own rather than a condition
    // variable, whose wait takes the lock back as if contended and costs
    // its unlock a system call with every request that wakes the thread.
    // With spin, it first looks at the word for kSpinBeforeSleep.
    void sleep(std::unique_lock<std::mutex>& guard, const timespec* timeout, bool spin);
    // After the queue or the stop flag changed (the lock may be held).
    void wakeUp();
    // One step of a wait that spins: the CPU's hint that it is one.
    static void relax();
    // With queueLock held: releases the output held for a client whose
    // request is not next; the lock is released meanwhile.
    void releaseHeldOutput(std::unique_lock<std::mutex>& guard);

    std::mutex queueLock_;
    std::deque<ProtocolMessage*> queue_;
    // Under queueLock: a turn has been handed over and not ended; its end
    // is the thread's to tell, even when all of it was dropped.
    bool turnPending_;
    // Set under queueLock by stop(), so that a stop just before the thread
    // starts to wait is not missed.
    bool stopRequested_;

    RecursiveMutex currentMessageLock_;
    ProtocolMessage* currentMessage_;

    std::atomic<bool> syncCommand_;
    // Each on a cache line of its own: the coordinator and the transports
    // read the turn and the queue's head while the thread writes its own
    // fields with every request.
    alignas(64) std::atomic<const ProtocolClient*> nextOwner_;
    // Only on the processor's thread.
    alignas(64) ProtocolClient* heldFor_;
    std::chrono::steady_clock::time_point heldSince_;
    // The clock at the last boundary: the start of the request that runs.
    std::chrono::steady_clock::time_point boundary_;
    const ProtocolClient* noticesFollow_;
    // The request of the turn that waits; handed to the coordinator at the
    // turn's end.
    ProtocolMessage* parked_;
    alignas(64) Turn turn_;
    // Changed by every wakeUp(); the thread sleeps on it.
    alignas(64) std::atomic<std::uint32_t> wakeups_{0};
    std::atomic<bool> sleeping_{false};
    const std::chrono::microseconds spinBudget_;
    bool spinFirst_ = false;
};
