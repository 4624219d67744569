#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MessageCoordinatorInterface;
class ProtocolMessage;

// What a request that waits for a board, a peer or a timer does instead of
// blocking its processor. The node that would wait starts the work, says
// that the request waits for it (wait()) and returns; the rest of that pass
// is in vain, and the processor runs other clients' requests meanwhile.
// Once the step is finished (its answer, or its deadline) the request runs
// again from the start, and each step it meets is answered from what the
// earlier passes brought (replay()), so the node code stays the code of one
// synchronous pass. A client's next request waits for the end of this one,
// so its order holds.
//
// The code of a pass must be pure up to its waits: what it does before a
// wait it does again in the next pass. Counting side effects belong after
// the last wait, or outside the request.
//
// Only the processor's own thread, inside a request, gets one (current());
// anywhere else a caller waits as it always did.
class RequestWait
{
public:
    using Clock = std::chrono::steady_clock;

    // What a finished step brought: the waiting code's own type.
    class Outcome
    {
    public:
        virtual ~Outcome() = default;
    };
    // Produces the outcome of a step that was not answered in time, and
    // undoes what would otherwise still answer it; on the coordinator's
    // thread, with no lock held.
    using Expiry = std::function<std::shared_ptr<const Outcome>()>;

    // One wait of a request, shared with whoever answers it. Finished once:
    // the first of finish() and the deadline counts.
    class Step : public std::enable_shared_from_this<Step>
    {
    public:
        Step(std::string key, Clock::time_point deadline, Expiry expiry,
             MessageCoordinatorInterface* coordinator);

        // Any thread, no lock of the request path held: the outcome, and
        // the request runs again once its pass has ended.
        void finish(std::shared_ptr<const Outcome> outcome);
        // At the deadline (the coordinator's thread): the expiry's outcome.
        void expire();

        bool isFinished() const;
        const std::string& getKey() const { return key_; }
        Clock::time_point getDeadline() const { return deadline_; }
        // Only once finished.
        const Outcome* getOutcome() const { return outcome_.get(); }

        // The coordinator's side, under its request lock. park: the pass
        // has ended waiting for this step; false when it is finished
        // already (the request is to run again at once). takeParked: the
        // parked request, once (null when none is parked any more).
        bool park(ProtocolMessage* request);
        ProtocolMessage* takeParked();

    private:
        const std::string key_;
        const Clock::time_point deadline_;
        MessageCoordinatorInterface* const coordinator_;
        mutable std::mutex mutex_;
        bool finished_ = false;
        Expiry expiry_;
        std::shared_ptr<const Outcome> outcome_;
        ProtocolMessage* parked_ = nullptr;
    };

    explicit RequestWait(MessageCoordinatorInterface* coordinator);

    // The waits of the request that runs on the calling thread, when it may
    // wait without holding its processor; null anywhere else.
    static RequestWait* current();

    // What the step with this key brought in an earlier pass, or null when
    // this pass meets it first (steps are met in their order; a step of
    // another key there means the pass went another way, and the steps from
    // there on are forgotten).
    const Outcome* replay(const std::string& key);
    // A step of this pass waits: what the pass does from here on is in vain.
    bool isWaiting() const { return waiting_; }
    // The request waits for this step; whoever answers it calls finish().
    // Without an answer by the deadline, expiry gives the outcome.
    std::shared_ptr<Step> wait(std::string key, Clock::time_point deadline, Expiry expiry);

    // The processor's side: a pass begins; the step the last pass waits for.
    void beginPass();
    bool hasSteps() const { return !steps_.empty(); }
    const std::shared_ptr<Step>& pendingStep() const { return steps_.back(); }

    // The processor's thread runs a request that may wait.
    class Scope
    {
    public:
        Scope(ProtocolMessage* request, MessageCoordinatorInterface* coordinator);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ProtocolMessage* previous_;
        MessageCoordinatorInterface* previousCoordinator_;
    };

private:
    MessageCoordinatorInterface* coordinator_;
    std::vector<std::shared_ptr<Step>> steps_;
    std::size_t next_ = 0;
    bool waiting_ = false;
};
