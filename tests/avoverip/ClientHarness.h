#pragma once

// The API client on a recording channel: the test plays the websocket
// (connects, drops, delivers the server's messages) and reads what the client
// sent. Answers arrive on the client's pools, so everything is waited for
// with a deadline.
#include "avoverip/Client.h"
#include "avoverip/DeviceId.h"
#include "avoverip/WebsocketChannel.h"
#include "runtime/JsonToString.h"
#include "runtime/TimerService.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

// How long a wait for an answer, a frame or an event lasts at most.
constexpr int kPatienceMs = static_cast<int>(kWaitTimeout.count());

inline bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The device the suites talk about.
inline const bxr::blueriver::DeviceId kDevice("0A-1B-2C-3D-4E-5F");

// A notification message from the server carrying the events (a JSON list's
// items).
inline std::string notification(const std::string& events)
{
    return R"({"status":"NOTIFICATION","result":{"events":[)" + events +
           R"(]},"request_id":null,"error":null})";
}

// Everything handed to it, as it arrived; a text may be set to fail.
class RecordingChannel : public bxr::WebsocketChannel
{
public:
    std::error_code sendText(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (text == failing_) {
            return std::make_error_code(std::errc::broken_pipe);
        }
        sent_.push_back(text);
        changed_.notify_all();
        return {};
    }
    std::error_code disconnect() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++disconnects_;
        changed_.notify_all();
        return {};
    }

    void failOn(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failing_ = text;
    }
    std::vector<std::string> sent() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    int disconnects() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return disconnects_;
    }
    // True once `count` texts were sent (or `count` disconnects made).
    bool waitForSent(size_t count, int timeoutMs = kPatienceMs) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return sent_.size() >= count; });
    }
    bool waitForDisconnects(int count, int timeoutMs = kPatienceMs) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return disconnects_ >= count; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> sent_;
    std::string failing_;
    int disconnects_ = 0;
};

// Collects texts from any thread and waits for them.
class Mailbox
{
public:
    void put(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(text);
        changed_.notify_all();
    }
    bool waitFor(size_t count, int timeoutMs = kPatienceMs) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return items_.size() >= count; });
    }
    // True once an item equals the text.
    bool waitForItem(const std::string& text, int timeoutMs = kPatienceMs) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            return std::find(items_.begin(), items_.end(), text) != items_.end();
        });
    }
    std::vector<std::string> items() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_;
    }

    // Callbacks that post "<tag> <value as JSON>".
    std::function<void(rapidjson::Value&)> callback(const std::string& tag)
    {
        return [this, tag](rapidjson::Value& value) {
            put(tag + " " + bxr::jsonutils::jsonToString(value, false));
        };
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> items_;
};

class ClientHarness
{
public:
    static constexpr const char* kOk =
        R"({"status":"SUCCESS","result":null,"request_id":null,"error":null})";

    ClientHarness()
    {
        EXPECT_EQ(timers.start(), 0);
        client = std::make_unique<bxr::blueriver::Client>(channel, timers);
        client->connectionDelegate.addDelegate<ClientHarness, &ClientHarness::connectionChanged>(
            this);
        client->eventDelegate.addDelegate<ClientHarness, &ClientHarness::eventArrived>(this);
    }
    ~ClientHarness()
    {
        client->connectionDelegate.removeDelegate<ClientHarness, &ClientHarness::connectionChanged>(
            this);
        client->eventDelegate.removeDelegate<ClientHarness, &ClientHarness::eventArrived>(this);
        client.reset();
        timers.stop();
    }

    void receive(const std::string& text)
    {
        client->onReceive(text.c_str(), static_cast<unsigned>(text.size()));
    }

    // Connected, handshake answered, ready.
    void connectAndAgree()
    {
        const size_t before = channel.sent().size();
        const size_t reports = connections.items().size();
        client->onConnect();
        channel.waitForSent(before + 1);
        receive(kOk);
        connections.waitFor(reports + 1);
    }

    // The command goes out with callbacks that post "<tag> ok ..." or
    // "<tag> failed ..." to the answers.
    void send(const std::string& text, const std::string& tag)
    {
        client->sendCommand(text, answers.callback(tag + " ok"), answers.callback(tag + " failed"));
    }

    void connectionChanged(bool connected) { connections.put(connected ? "true" : "false"); }
    void eventArrived(rapidjson::Value& event)
    {
        events.put(bxr::jsonutils::jsonToString(event, false));
    }

    RecordingChannel channel;
    TimerService timers;
    Mailbox answers;
    Mailbox connections;
    Mailbox events;
    std::unique_ptr<bxr::blueriver::Client> client;
};
