#pragma once

// In-process clients for the request dispatch: clients whose sendResponse
// records the bytes, a recording coordinator, and a fixture that runs the
// real "MsgCoordinator" and "BX3-0" threads over the protocol test tree.
#include "Bx3TestTree.h"

#include "objecttree/ArgumentList.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"
#include "protocol/CommandBufferInterface.h"
#include "protocol/MessageCoordinator.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ProtocolMessage.h"
#include "protocol/ProtocolPersonalityFactory.h"
#include "protocol/RequestWait.h"
#include "protocol/Response.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dispatch_test {

// What GET /T answers.
constexpr const char* kChildrenOfT = "n- /T/A\r\nn- /T/B\r\n";

// Waits are generous: the machine is shared by several builds, and the
// sanitizer builds run several times slower.
constexpr std::chrono::seconds kPatience{60};

// A connection whose writes land in a string. Like every transport it leaves
// the coordinator before its own part is gone.
class RecordingClient : public ProtocolClient
{
public:
    explicit RecordingClient(const char* clientName = nullptr,
                             ProtocolType type = ProtocolType::BX3)
        : ProtocolClient(ProtocolPersonalityFactory::build(type), clientName)
    {}
    ~RecordingClient() override
    {
        if (messageCoordinatorInstance != nullptr) {
            messageCoordinatorInstance->removeActiveClient(this);
        }
    }

    // Bytes as a transport hands them to the command buffer.
    void receive(const char* raw) { getCommandBuffer()->processRawData(raw); }

    void sendResponse() override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stalled_) {
            ++blocked_;
            written_.notify_all();
            written_.wait(lock, [this] { return !stalled_; });
            --blocked_;
        }
        bytes_.append(response_.data(), response_.size());
        response_.clear();
        written_.notify_all();
    }

    std::string text() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }
    void clearText()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_.clear();
    }
    // True once the bytes satisfy the test.
    bool waitUntil(const std::function<bool(const std::string&)>& done)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return written_.wait_for(lock, kPatience, [&] { return done(bytes_); });
    }
    bool waitForText(const std::string& expected)
    {
        return waitUntil([&](const std::string& b) { return b == expected; });
    }
    bool waitForEnding(const std::string& ending)
    {
        return waitUntil([&](const std::string& b) {
            return b.size() >= ending.size() &&
                   b.compare(b.size() - ending.size(), ending.size(), ending) == 0;
        });
    }

    // A peer that stops reading: writes hang until resume().
    void stall()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stalled_ = true;
    }
    void resume()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stalled_ = false;
        written_.notify_all();
    }
    // True once a write hangs in the stall.
    bool waitUntilWriteHangs()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return written_.wait_for(lock, kPatience, [this] { return blocked_ > 0; });
    }

    // How often the client was told that it may be read again.
    int resumedCount() const { return resumed_.load(); }

protected:
    void inputResumed() override { ++resumed_; }

private:
    mutable std::mutex mutex_;
    std::condition_variable written_;
    std::string bytes_;
    bool stalled_ = false;
    int blocked_ = 0;
    std::atomic<int> resumed_{0};
};

// A connection whose peer never reads: what is queued stays with the
// transport, whose every flush leaves it pending, as a socket with a full
// window does; the coordinator is never held up by it.
class NonReadingClient : public ProtocolClient
{
public:
    explicit NonReadingClient(const char* clientName)
        : ProtocolClient(ProtocolPersonalityFactory::build(ProtocolType::BX3), clientName)
    {}
    ~NonReadingClient() override
    {
        if (messageCoordinatorInstance != nullptr) {
            messageCoordinatorInstance->removeActiveClient(this);
        }
    }

    void receive(const std::string& raw) { getCommandBuffer()->processRawData(raw.c_str()); }

    void sendResponse() override
    {
        queueOutput(response_);
        response_.clear();
    }
    void queueOutput(const String& text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        unsent_.append(text.data(), text.size());
        size_.store(unsent_.size());
    }
    FlushResult flushOutput() override { return FlushResult::Pending; }
    bool canWriteFromAnyThread() const override { return true; }
    std::size_t getUnsentOutputBytes() const override { return size_.load(); }

    std::string unsent() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return unsent_;
    }

private:
    mutable std::mutex mutex_;
    std::string unsent_;
    std::atomic<std::size_t> size_{0};
};

// A connection with an output buffer of its own, as the socket transports
// have: what is queued leaves with the next flush, and each flush that
// carries bytes is one write. Like them it may be written by the processor.
class BufferedClient : public ProtocolClient
{
public:
    BufferedClient() : ProtocolClient(ProtocolPersonalityFactory::build(ProtocolType::BX3), nullptr)
    {}
    ~BufferedClient() override
    {
        if (messageCoordinatorInstance != nullptr) {
            messageCoordinatorInstance->removeActiveClient(this);
        }
    }

    void receive(const char* raw) { getCommandBuffer()->processRawData(raw); }

    void sendResponse() override
    {
        queueOutput(response_);
        flushOutput();
        response_.clear();
    }
    void queueOutput(const String& text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.append(text.data(), text.size());
    }
    FlushResult flushOutput() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queued_.empty()) {
            writes_.push_back(queued_);
            queued_.clear();
            written_.notify_all();
        }
        return FlushResult::Done;
    }
    bool canWriteFromAnyThread() const override { return true; }

    // The writes so far, once they hold `count`; empty when they do not come.
    std::vector<std::string> waitForWrites(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!written_.wait_for(lock, kPatience, [&] { return writes_.size() >= count; })) {
            return {};
        }
        return writes_;
    }
    void clearWrites()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        writes_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable written_;
    std::string queued_;
    std::vector<std::string> writes_;
};

// A coordinator that only records what it is handed; responses are taken
// (and deleted once nobody else needs them) by take().
class FakeCoordinator : public MessageCoordinatorInterface
{
public:
    ~FakeCoordinator() override { take(); }

    void addResponse(ProtocolClient* client, Response* response) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        responses.emplace_back(client, response);
        texts.emplace_back(client, std::string(response->getResponse().data()));
        changed.notify_all();
    }
    void tryGetPrioStateMessage(CommandProcessor*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++finished;
        changed.notify_all();
    }
    void addActiveClient(ProtocolClient* client) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        added.push_back(client);
    }
    void removeActiveClient(ProtocolClient* client) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        removed.push_back(client);
    }
    void giveMemoryBack() override { ++memoryGivenBack; }
    void addMessage(ProtocolClient* client, const char* text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(client, std::string(text));
    }
    void dropQueuedRequests(ProtocolClient* client) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        cutOff.push_back(client);
    }
    bool hasRepliesToDeliver(ProtocolClient* client) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& entry : responses) {
            if (entry.first == client && dynamic_cast<ProtocolMessage*>(entry.second) != nullptr) {
                return true;
            }
        }
        return false;
    }

    // Marks every recorded response as written to its client.
    void take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& entry : responses) {
            entry.second->setHandledByClient(entry.first);
            if (entry.second->isDeletable()) {
                delete entry.second;
            } else if (dynamic_cast<ProtocolMessage*>(entry.second) != nullptr) {
                // Its processor still has it; the test cleans up later.
                pendingMessages.push_back(entry.second);
            }
        }
        responses.clear();
        for (auto it = pendingMessages.begin(); it != pendingMessages.end();) {
            if ((*it)->isDeletable()) {
                delete *it;
                it = pendingMessages.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The texts handed over for one client, in order.
    std::vector<std::string> textsFor(ProtocolClient* client)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> result;
        for (auto& entry : texts) {
            if (entry.first == client) {
                result.push_back(entry.second);
            }
        }
        return result;
    }
    bool waitForFinished(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return finished >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<ProtocolClient*, Response*>> responses;
    std::vector<Response*> pendingMessages;
    std::vector<std::pair<ProtocolClient*, std::string>> texts;
    std::vector<std::pair<ProtocolClient*, std::string>> lines;
    std::vector<ProtocolClient*> added;
    std::vector<ProtocolClient*> removed;
    std::vector<ProtocolClient*> cutOff;
    int finished = 0;
    std::atomic<int> memoryGivenBack{0};
};

// A node whose method "run" calls what the test puts there, on the
// processor thread (with this node's lock held). The test may put another
// action there while the processor still runs the last one.
class HookNode : public Bx3Node
{
public:
    explicit HookNode(const char* name)
        : Bx3Node(name), run_(new ObjectMethod<HookNode>("run", this, &HookNode::onRun, 0))
    {
        addMethod(run_);
    }

    void setAction(std::function<void()> action)
    {
        std::lock_guard<std::mutex> guard(actionMutex_);
        action_ = std::move(action);
    }

private:
    Bx3ErrorCodes_t onRun(ArgumentList*, char* result, unsigned int size)
    {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> guard(actionMutex_);
            action = action_;
        }
        if (action) {
            action();
        }
        if (size != 0) {
            result[0] = '\0';
        }
        return BX3_OK;
    }

    std::shared_ptr<ObjectMethod<HookNode>> run_;
    std::mutex actionMutex_;
    std::function<void()> action_;
};

// A node whose method "wait" waits for the test (RequestWait) when its
// request may, and answers what the step brought: "finished" (finish()) or
// "expired" (its deadline, after the node's patience). Where no request may
// wait, it answers "blocked" at once.
class WaitNode : public Bx3Node
{
public:
    class Text : public RequestWait::Outcome
    {
    public:
        explicit Text(std::string text) : value(std::move(text)) {}
        const std::string value;
    };

    explicit WaitNode(const char* name)
        : Bx3Node(name), wait_(new ObjectMethod<WaitNode>("wait", this, &WaitNode::onWait, 0))
    {
        addMethod(wait_);
    }

    void setPatience(std::chrono::milliseconds patience) { patience_.store(patience.count()); }
    // The step is finished inside the pass that waits for it, as a write
    // that fails at once finishes it.
    void setFinishedAtOnce(bool atOnce) { finishedAtOnce_.store(atOnce); }
    // True once a request waits here (a step not finished yet).
    bool waitUntilWaiting()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return step_ && !step_->isFinished(); });
    }
    // Finishes the step the last request waits for.
    void finish()
    {
        const std::shared_ptr<RequestWait::Step> step = lastStep();
        ASSERT_TRUE(step);
        step->finish(std::make_shared<Text>("finished"));
    }
    // That step's deadline has come, as the coordinator's thread sees it.
    void expire()
    {
        const std::shared_ptr<RequestWait::Step> step = lastStep();
        ASSERT_TRUE(step);
        step->expire();
    }
    int passes() const { return passes_.load(); }
    int expiries() const { return expiries_.load(); }

private:
    std::shared_ptr<RequestWait::Step> lastStep()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return step_;
    }

    Bx3ErrorCodes_t onWait(ArgumentList*, char* result, unsigned int size)
    {
        ++passes_;
        std::string answer = "blocked";
        if (RequestWait* waits = RequestWait::current()) {
            if (const RequestWait::Outcome* brought = waits->replay("wait")) {
                answer = static_cast<const Text*>(brought)->value;
            } else {
                std::atomic<int>* expiries = &expiries_;
                std::shared_ptr<RequestWait::Step> step = waits->wait(
                    "wait", RequestWait::Clock::now() + std::chrono::milliseconds(patience_.load()),
                    [expiries]() -> std::shared_ptr<const RequestWait::Outcome> {
                        ++*expiries;
                        return std::make_shared<Text>("expired");
                    });
                if (finishedAtOnce_.load()) {
                    step->finish(std::make_shared<Text>("finished"));
                }
                std::lock_guard<std::mutex> lock(mutex_);
                step_ = step;
                changed_.notify_all();
                answer = "in vain";
            }
        }
        std::snprintf(result, size, "%s", answer.c_str());
        return BX3_OK;
    }

    std::shared_ptr<ObjectMethod<WaitNode>> wait_;
    std::atomic<long long> patience_{std::chrono::milliseconds(kPatience).count()};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<RequestWait::Step> step_;
    std::atomic<bool> finishedAtOnce_{false};
    std::atomic<int> passes_{0};
    std::atomic<int> expiries_{0};
};

// The protocol tests' tree, /HOOK, whose method runs the test's code, and
// /WAIT, whose method waits for the test.
struct FixtureTree
{
    FixtureTree()
        : root(base.root),
          t(base.root->getChildNode("T")),
          a(base.a),
          text(base.text),
          x(base.x),
          hook(std::make_shared<HookNode>("HOOK")),
          wait(std::make_shared<WaitNode>("WAIT"))
    {
        root->addChildNode(hook);
        root->addChildNode(wait);
    }

    // Property changes as another thread of the daemon makes them.
    static void set(Property& property, const std::string& value)
    {
        EXPECT_EQ(property.readValueFromString(value.c_str(),
                                               static_cast<unsigned int>(value.size() + 1)),
                  BX3_OK);
    }

    Bx3TestTree base;
    std::shared_ptr<Bx3Node> root;
    std::shared_ptr<Bx3Node> t;
    std::shared_ptr<Bx3Node> a;
    std::shared_ptr<PropertyText> text;
    std::shared_ptr<PropertyInteger> x;
    std::shared_ptr<HookNode> hook;
    std::shared_ptr<WaitNode> wait;
};

// The coordinator and its processor running over the fixture tree, wired as
// the protocol set-up wires them; torn down to the state of program start.
class CoordinatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NotificationGenerator* generator = NotificationGenerator::getInstance();
        generator->reset();
        coordinator_ = MessageCoordinator::GetInstance();
        generator->setMessageCoordinator(coordinator_);
        ProtocolClient::messageCoordinatorInstance = coordinator_;
        generator->enableNotifications();
        ASSERT_EQ(coordinator_->start(), 0);
    }

    void TearDown() override
    {
        MessageCoordinator::destroy();
        NotificationGenerator::getInstance()->reset();
        ProtocolClient::messageCoordinatorInstance = nullptr;
    }

    // Sends one line and waits for the client's bytes to become expected.
    static ::testing::AssertionResult exchange(RecordingClient& client, const char* line,
                                               const std::string& expected)
    {
        client.clearText();
        client.receive(line);
        if (client.waitForText(expected)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "after " << line << " got \"" << client.text()
                                             << "\", expected \"" << expected << "\"";
    }

    FixtureTree tree_;
    MessageCoordinator* coordinator_ = nullptr;
};

}  // namespace dispatch_test
