#pragma once

#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/ProtocolClient.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"

#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CommandProcessorPool;
class CpuRedundancyHandlerInterface;
class EventFile;
class ProtocolMessage;
class SignalFile;

// The one dispatcher between the protocol clients and the command
// processors: a queue of requests per client, served in turns, one delivery
// queue of replies and notifications per client, and the thread
// "MsgCoordinator" that writes the responses. Producers queue and wake the
// thread with real-time signal 40 (response); a request is handed to a
// processor under the request-queue lock by the thread that queued it (or
// by the processor that frees up), so that it costs no wake-up; signal 39
// (request) wakes the thread only for requests queued before it runs. A
// processor writes a response itself when nothing of the client is ahead of
// it (writeAtOnce); the slot's writing flag keeps one writer per client at a
// time.
//
// Turns: a client's turn hands its waiting requests to one processor at
// once, up to kTurnRequests, which runs them in their order; the turn ends
// when they are done, when it is older than kTurnTime (the processor reads
// the clock once between two requests), or when its request waits. What of
// it did not start goes back to the front of the client's requests, and the
// client goes behind the clients that wait. So a request waits behind at
// most one turn of each other client, one slow request or quick ones for
// about a millisecond, whatever backlog that client has; each client's
// requests keep their order, and the replies of a quick turn leave together.
//
// Waiting requests: a request that waits for a board, a peer or a timer
// (RequestWait) ends its turn and is parked here, and the processor serves
// the others. When what it waits for is there, or at its deadline (this
// thread keeps the deadlines), it goes back to the front of its client's
// requests and runs again in the client's next turn. The client's later
// requests wait for its answer: the order of its answers stays that of its
// requests. A parked request of a client that goes is dropped unanswered;
// what it waits for still ends (its deadline undoes it).
//
// Lock order: requestQueueMutex, then the pool's and the processors' locks,
// then responseMutex, then a transport's output lock (queueOutput: a held
// reply only goes into the transport's buffer). Nothing is written to a
// client while a lock is held that a thread changing the tree might need:
// the thread takes the ready responses out under responseMutex and writes
// them after releasing it. A
// processor's own write of a change notice may hold the generator's lock,
// but only for the send: it never waits for the peer, what does not fit is
// left to the thread.
class MessageCoordinator : public MessageCoordinatorInterface, public Thread
{
public:
    static constexpr int kRequestSignal = 39;
    static constexpr int kResponseSignal = 40;
    static constexpr unsigned int kSelectTimeoutMs = 3000;
    static constexpr unsigned int kStartTimeoutSeconds = 30;
    // Bytes queued for one client and not taken by its peer yet (the
    // coordinator's queue and the transport's buffer). A client past it is
    // not reading: it is cut off before it costs the others memory. A few
    // of the largest replies (an EDID listing is 71 KB) and every change
    // notice of a busy spell fit many times; 23 clients at most (20 of BX3
    // and the debug one over TCP, serial, USB) count 92 MiB in the worst case.
    static constexpr std::size_t kMaxUnreadBytes = 4u * 1024u * 1024u;
    // What a queued response counts beyond its text: the object that holds
    // it and its place in the queue (a reply waits as its text alone, a
    // notification is shared by its subscribers).
    static constexpr std::size_t kQueuedResponseOverhead = 256;
    // A client that had this much unread gives its memory back to the
    // system (malloc_trim) when it is cut off or goes: freed, glibc keeps it.
    static constexpr std::size_t kTrimAfterBytes = 1024u * 1024u;
    // The longest turn of a client, and its most requests.
    static constexpr std::chrono::microseconds kTurnTime{1000};
    static constexpr unsigned int kTurnRequests = 64;
    // Response bytes handed to a transport in one go; the rest stays in the
    // client's queue, where it counts against the bound above, until the
    // transport has handed these over.
    static constexpr std::size_t kMaxBatchBytes = 65536;

    static MessageCoordinator* GetInstance();
    // Stops the thread and deletes the instance with everything it still holds.
    static void destroy();

    // The hook SET and CALL requests are offered to; owned by the protocol set-up.
    static CpuRedundancyHandlerInterface* redundancy;

    void addResponse(ProtocolClient* client, Response* response) override;
    void tryGetPrioStateMessage(CommandProcessor* processor) override;
    void addActiveClient(ProtocolClient* client) override;
    void removeActiveClient(ProtocolClient* client) override;
    void addMessage(ProtocolClient* client, const char* text) override;
    void dropQueuedRequests(ProtocolClient* client) override;
    bool hasRepliesToDeliver(ProtocolClient* client) override;
    void beginMessageBatch() override;
    void endMessageBatch() override;
    void outputPending(ProtocolClient* client) override;
    bool mayQueueOwnOutput(ProtocolClient* client) override;
    void giveMemoryBack() override;
    void releaseHeldOutput(ProtocolClient* client) override;
    void handOverHeldOutput(ProtocolClient* client) override;
    bool keepsWaitingRequests() const override { return true; }
    void resumeRequest(const std::shared_ptr<RequestWait::Step>& step) override;

    // 0 once the thread is running and initialised; -1 otherwise.
    [[nodiscard]] int start() override;
    int stop() override;
    // Writes the client's ready responses in queue order.
    virtual void getResponse(ProtocolClient* client);
    // The longest wait for work, from the next wait on. Tests make it long
    // enough that a lost wake-up shows as a reply that never comes.
    void setIdleWaitMs(unsigned int ms) { idleWaitMs_.store(ms); }
    // The longest turn from the next one on (kTurnTime). Tests make it 0,
    // so that every turn is one request, or long, so that only the count
    // ends it.
    void setTurnTime(std::chrono::microseconds time) { turnTimeUs_.store(time.count()); }

    CommandProcessorPool* getCommandProcessorPool() const { return pool_.get(); }

protected:
    void main() override;

private:
    class SafeFlag
    {
    public:
        bool get();
        void set(bool value);

    private:
        Mutex mutex_;
        bool value_ = false;
    };

    struct ClientSlot
    {
        std::deque<Response*> queue;
        // What the queue counts against kMaxUnreadBytes, and the most it
        // counted.
        std::size_t queuedBytes = 0;
        std::size_t peakBytes = 0;
        // Written to only while active.
        bool active = true;
        // The thread is writing to the client without responseMutex; the
        // client must not go away meanwhile.
        bool writing = false;
        // The transport holds bytes the peer has not taken yet: the thread
        // waits for the connection to be writable and takes nothing more
        // out of the queue until they are gone.
        bool flushing = false;
        // The transport queued bytes of its own (outputPending).
        bool flushRequested = false;
        // A processor left replies with the transport unflushed, to go out
        // with the reply to the client's next request (releaseHeldOutput).
        bool held = false;
        std::size_t heldBytes = 0;
    };
    using Slots = std::map<ProtocolClient*, ClientSlot>;

    // A client's requests not handed to a processor yet, oldest first.
    struct ClientRequests
    {
        std::deque<ProtocolMessage*> waiting;
        // Listed in turns_: its oldest waiting request goes next.
        bool inTurn = false;
        // The processor whose turn serves it, until that turn ends.
        CommandProcessor* servedBy = nullptr;
        // Its request that waits (RequestWait); the next ones wait for it.
        ProtocolMessage* parked = nullptr;
        bool busy() const { return servedBy != nullptr || parked != nullptr; }
    };
    using Step = RequestWait::Step;

    MessageCoordinator();
    ~MessageCoordinator() override;

    void init();
    bool isInited() { return initialised_.get(); }
    void waitForMessages();
    void handleFdRead();
    void assignMessagesToProcessors();
    // With requestQueueMutex held: a request that arrived.
    void enqueue(ProtocolClient* client, ProtocolMessage* message);
    // With requestQueueMutex held: hands the waiting clients' requests to
    // processors, in turn, while a processor is free for them.
    void assignQueued();
    // With requestQueueMutex held: lists the client in turns_ when it has
    // waiting requests and none in work or parked.
    void queueTurn(ProtocolClient* client, ClientRequests& requests);
    void removeFromTurns(ProtocolClient* client, ClientRequests& requests);
    // With requestQueueMutex held: opens the client's turn on the free
    // processor (the turn's one clock reading) and hands its requests over.
    void startTurn(ProtocolClient* client, ClientRequests& requests, CommandProcessor* processor);
    // With requestQueueMutex held: as many of the client's waiting requests
    // as the turn may still take, in one hand-over.
    void handOverBatch(ClientRequests& requests, CommandProcessor* processor);
    // With requestQueueMutex held, on the processor's thread: ends the turn
    // the processor serves (or hands it more of its client's requests).
    // False when the turn goes on.
    bool endTurn(CommandProcessor* processor);
    // With requestQueueMutex held: the parked request's step, which is not
    // finished, is kept until its deadline, so that its expiry runs.
    void keepUntilDue(const std::shared_ptr<Step>& step);
    // With requestQueueMutex held: a request whose pass ended waiting, but
    // which is not to be parked, goes unanswered (only disposed of when its
    // client is gone); what its step started ends at its deadline.
    void letParkedGo(ProtocolMessage* parked, bool clientGone);
    // With requestQueueMutex held: the client's parked request goes
    // unanswered; what it waits for ends at its deadline.
    void abandonParked(ClientRequests& requests);
    // The coordinator's thread: expires the steps whose deadline is past.
    void expireDueSteps();
    // Milliseconds until the nearest deadline, at most the idle wait.
    int waitTimeoutMs() const;
    // With requestQueueMutex held, on a producer's thread: assigns what just
    // arrived; false when the coordinator's thread has to do it.
    bool assignOnArrival();
    void deliverResponses();
    void deliver(Slots::iterator slot, std::unique_lock<Mutex>& lock);
    // With responseMutex held: takes the client's ready responses, up to
    // kMaxBatchBytes, out of its queue into outgoing.
    void takeBatch(ClientSlot& state, ProtocolClient* client);
    // Runs with responseMutex released while the slot is marked writing;
    // count 0 only flushes what the transport holds.
    ProtocolClient::FlushResult write(ProtocolClient* client, std::unique_lock<Mutex>& lock,
                                      ClientSlot& state, Response* const* batch, std::size_t count,
                                      bool flush);
    // With responseMutex held: the response goes into the queue; false when
    // the client is cut off instead.
    bool queueFor(Slots::iterator slot, Response* response);
    // With responseMutex held: what the client has not taken yet.
    std::size_t unreadBytes(const ClientSlot& state, const ProtocolClient* client) const;
    static std::size_t countedBytes(Response* response);
    // With responseMutex held: writes nothing more, drops the queue, and
    // has the coordinator drop the client's requests that have not started.
    void cutOff(Slots::iterator slot);
    // With responseMutex held: the client's requests that have not started
    // are to be dropped (cut off, or its write failed).
    void noteDroppedClient(ProtocolClient* client);
    // The coordinator's thread: the requests of the clients noted so.
    void dropRequestsOfCutOffClients();
    // With requestQueueMutex held.
    void dropRequestsOf(ProtocolClient* client);
    void trimIfDue();
    // No lock held: gives freed memory back to the system.
    static void trimMemory();
    // With responseMutex held: a processor's ready response that may skip
    // the queue and be written on the processor's thread.
    bool mayWriteAtOnce(const ClientSlot& state, ProtocolClient* client, Response* response);
    // With responseMutex held; releases it.
    void writeAtOnce(Slots::iterator slot, std::unique_lock<Mutex>& lock, Response* response);
    // With responseMutex held, on a processor whose next work is another
    // client's: the bytes held with the transport are the thread's to
    // write, so that the processor does not wait for the send. Releases it.
    void leaveFlushToThread(Slots::iterator slot, std::unique_lock<Mutex>& lock);
    // With responseMutex held: the transport has the response (unless the
    // client asked for its removal); false when it did not take it.
    bool queueWithTransport(ProtocolClient* client, Response* response);
    // With responseMutex held after a processor's write; releases it and
    // leaves to the thread what the write could not finish.
    void settle(Slots::iterator slot, std::unique_lock<Mutex>& lock,
                ProtocolClient::FlushResult result);
    // With responseMutex held: until no thread writes to the client.
    void waitForWrite(std::unique_lock<Mutex>& lock, const ClientSlot& state);
    void cleanUpResponses();
    // With responseMutex held: deletes the retired messages now deletable.
    void sweepRetired();
    void cleanup();
    void wake(int signal, void* value);
    bool signalController(int signal, void* value);
    bool isFrontMessageInPrioState() const { return prioState_; }
    void putFrontMessageInPrioState(bool state) { prioState_ = state; }

    // With responseMutex held: the client will not take the response.
    void dropFor(ProtocolClient* client, Response* response);
    void purge(Slots::iterator slot);
    void dropUnsupported(ProtocolClient* client, ProtocolMessage* message);
    // With requestQueueMutex held: the client's entries of the request queue.
    void dropQueuedEntries(ProtocolClient* client);
    void finishRemoval(ProtocolClient* client);
    void runDeferredRemovals();
    bool onOwnThread() const;
    // The request queue's mutex, checked to come before responseMutex.
    Mutex& requestQueueInOrder();

    static MessageCoordinator* instance;

    std::atomic<pthread_t> threadId_;
    SafeFlag initialised_;
    std::atomic<bool> stopping_;
    std::unique_ptr<CommandProcessorPool> pool_;
    std::unique_ptr<SignalFile> requestSignal_;
    std::unique_ptr<SignalFile> responseSignal_;
    // Wakes the thread when the kernel's queue of real-time signals is full.
    std::unique_ptr<EventFile> fallbackWake_;
    // The thread is about to wait or waiting: only then does a producer
    // send a signal, and only the first one after the thread went to
    // sleep. A busy thread is not signalled; it finds workQueued set
    // before it waits and makes another pass instead.
    std::atomic<bool> waiting_;
    std::atomic<bool> workQueued_;
    // The thread's own: the last pass wrote to a client; it looks for more
    // work for spinBudget_ (none on one CPU) before it sleeps.
    bool wrotePass_ = false;
    const std::chrono::microseconds spinBudget_;
    std::atomic<unsigned int> idleWaitMs_{kSelectTimeoutMs};
    std::atomic<long long> turnTimeUs_{kTurnTime.count()};

    // Both held briefly by the processor, the transports and the thread at
    // once: spinning (Mutex::Spinning).
    Mutex requestQueueMutex_{Mutex::Spinning()};
    // A waiting client found no free processor.
    bool prioState_;
    // Guarded by requestQueueMutex: every client that has sent a request
    // and not gone, and the clients whose next request may be handed over,
    // in the order they are served (each at most once).
    std::map<ProtocolClient*, ClientRequests> requests_;
    std::deque<ProtocolClient*> turns_;
    // turns_'s size, written under requestQueueMutex: a processor that ends
    // a batch reads it without the lock (the response lock is after it).
    std::atomic<std::size_t> waitingTurns_{0};
    // One hand-over's requests (guarded by requestQueueMutex).
    std::vector<ProtocolMessage*> handOver_;
    // The steps of parked requests by deadline, and the nearest deadline
    // (the clock's count; max when none), read without the lock by the
    // thread before it waits. Guarded by requestQueueMutex.
    std::multimap<RequestWait::Clock::time_point, std::shared_ptr<Step>> deadlines_;
    std::atomic<RequestWait::Clock::rep> nextDeadline_;

    // The project's own mutex, so that what needs it held can check.
    Mutex responseMutex_{Mutex::Spinning()};
    std::condition_variable_any writeDone_;
    // Threads in waitForWrite; guarded by responseMutex.
    int writeWaiters_ = 0;
    Slots responses_;
    // Written replies whose processor has not finished with them yet.
    std::vector<ProtocolMessage*> retired_;
    // The coordinator thread's batch of one client's ready responses.
    std::vector<Response*> outgoing_;
    // Clients cut off, or whose write failed, whose requests are still to
    // be dropped, by the coordinator's thread (a producer holds the tree's
    // locks); guarded by responseMutex.
    std::vector<ProtocolClient*> cutOffs_;
    std::atomic<bool> cutOffsDue_{false};
    // A large backlog was freed: the coordinator's next pass trims.
    std::atomic<bool> trimDue_{false};
    // The descriptors of one wait: the wake-ups, then the connections
    // that have bytes to hand over.
    std::vector<pollfd> waitSet_;

    // Removals asked for from inside a request or from a write: finished
    // once that is over, by whichever thread gets there first.
    std::mutex deferredMutex_;
    std::vector<ProtocolClient*> deferredRemovals_;
    // Set under deferredMutex_ while deferredRemovals_ holds a client: a
    // pass with nothing deferred (nearly every one) takes no lock for it.
    std::atomic<bool> removalsDeferred_{false};
};
