#include "protocol/RequestWait.h"

#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/ProtocolMessage.h"

#include <utility>

namespace {
thread_local ProtocolMessage* tWaitingRequest = nullptr;
thread_local MessageCoordinatorInterface* tWaitCoordinator = nullptr;
}  // namespace

RequestWait::Step::Step(std::string key, Clock::time_point deadline, Expiry expiry,
                        MessageCoordinatorInterface* coordinator)
    : key_(std::move(key)),
      deadline_(deadline),
      coordinator_(coordinator),
      expiry_(std::move(expiry))
{}

void RequestWait::Step::finish(std::shared_ptr<const Outcome> outcome)
{
    Expiry spent;
    bool parked = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (finished_) {
            return;
        }
        finished_ = true;
        // Never null: a replay tells a finished step by its outcome.
        outcome_ = outcome ? std::move(outcome) : std::make_shared<const Outcome>();
        // What it holds (a board command's signature, a device) goes now.
        spent.swap(expiry_);
        parked = parked_;
    }
    // A step finished during its own pass (a write that failed at once) is
    // seen when that pass ends; only a parked request is handed back.
    if (parked && coordinator_ != nullptr) {
        coordinator_->resumeRequest(shared_from_this());
    }
}

void RequestWait::Step::expire()
{
    Expiry expiry;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (finished_) {
            return;
        }
        expiry.swap(expiry_);
    }
    // An answer that comes meanwhile wins: finish() takes the first.
    finish(expiry ? expiry() : nullptr);
}

bool RequestWait::Step::isFinished() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return finished_;
}

bool RequestWait::Step::park(ProtocolMessage* request)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (finished_) {
        return false;
    }
    parked_ = request;
    return true;
}

ProtocolMessage* RequestWait::Step::takeParked()
{
    std::lock_guard<std::mutex> guard(mutex_);
    ProtocolMessage* request = parked_;
    parked_ = nullptr;
    return request;
}

RequestWait::RequestWait(MessageCoordinatorInterface* coordinator) : coordinator_(coordinator) {}

RequestWait* RequestWait::current()
{
    if (tWaitingRequest == nullptr) {
        return nullptr;
    }
    return &tWaitingRequest->waits(tWaitCoordinator);
}

const RequestWait::Outcome* RequestWait::replay(const std::string& key)
{
    if (next_ >= steps_.size()) {
        return nullptr;
    }
    const std::shared_ptr<Step>& step = steps_[next_];
    if (step->getKey() != key || !step->isFinished()) {
        // The pass went another way (the tree changed meanwhile): what the
        // later steps brought answers nothing of it.
        steps_.resize(next_);
        return nullptr;
    }
    ++next_;
    return step->getOutcome();
}

std::shared_ptr<RequestWait::Step> RequestWait::wait(std::string key, Clock::time_point deadline,
                                                     Expiry expiry)
{
    steps_.resize(next_);
    steps_.push_back(
        std::make_shared<Step>(std::move(key), deadline, std::move(expiry), coordinator_));
    ++next_;
    waiting_ = true;
    return steps_.back();
}

void RequestWait::beginPass()
{
    next_ = 0;
    waiting_ = false;
}

RequestWait::Scope::Scope(ProtocolMessage* request, MessageCoordinatorInterface* coordinator)
    : previous_(tWaitingRequest), previousCoordinator_(tWaitCoordinator)
{
    tWaitingRequest = request;
    tWaitCoordinator = coordinator;
}

RequestWait::Scope::~Scope()
{
    tWaitingRequest = previous_;
    tWaitCoordinator = previousCoordinator_;
}
