#pragma once

#include "avoverip/Command.h"
#include "avoverip/WebsocketChannel.h"
#include "avoverip/WebsocketClient.h"
#include "runtime/BxrLogger.h"
#include "runtime/BxrMutex.h"
#include "runtime/BxrRecursiveMutex.h"
#include "runtime/MulticastDelegate.h"
#include "runtime/ThreadPool.h"
#include "runtime/TimerService.h"

#include <rapidjson/document.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace bxr {
namespace blueriver {

// The client of the local AV-over-IP control server's API: text commands
// out, one JSON object back per answer or pushed message.
//
// One command is in flight at a time; commands sent while the API version
// is not agreed wait in the send queue. After every connect the version
// handshake goes first. A command the server answers with PROCESSING waits
// for its REQUEST_COMPLETE event, on which the client fetches its result
// with "request <id>". Callbacks run on the callback pool (4 workers),
// server events on the event pool (1 worker, in arrival order); never on
// the websocket thread.
//
// Lock order: the report mutex, then the queue mutex. The queue mutex is
// held while a text is handed to the websocket and while answers are
// scheduled, never while a callback or a delegate runs.
class Client : public bxr::WebsocketClient::Interface
{
public:
    using Callback = detail::Command::Callback;

    static constexpr const char* kHandshake = "require blueriver_api 3.1.0.0";
    // How long the command in flight may wait for its answer: a server that
    // stays silent must not hold the queue for ever.
    static constexpr std::chrono::milliseconds kCommandTimeout{10000};
    static constexpr unsigned kTimeoutCheckPeriodMs = 100;
    static constexpr int kCallbackWorkers = 4;
    // Deeper messages are dropped: the server's answers nest a few levels.
    static constexpr unsigned kMaxNesting = 64;

    // Starts connecting to the url at once; the command time-out is
    // watched by the process's timer service.
    explicit Client(const std::string& url);
    // The client on a channel of the caller's (tests, fuzzing): nothing
    // connects by itself; the caller reports the connection's events.
    Client(bxr::WebsocketChannel& channel, TimerService& timers);
    ~Client() override;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Queues one command; later exactly one of the callbacks runs, on a
    // worker of the callback pool (neither while the command still waits).
    // Any thread; never blocks on the server.
    void sendCommand(const std::string& text, Callback&& onSuccess, Callback&& onFailure);

    // For tests: a shorter time-out.
    void setCommandTimeout(std::chrono::milliseconds timeout);

    // Websocket events, on the websocket thread.
    void onConnect() override;
    void onDisconnect() override;
    void onReceive(const char* data, unsigned length) override;
    void onError(std::error_code error) override;

    // Every event object the server pushes, one at a time, on the event
    // worker.
    bxr::MulticastDelegate<void(rapidjson::Value&)> eventDelegate;
    // True once the API version is agreed after a connect, false when the
    // connection is lost.
    bxr::MulticastDelegate<void(bool)> connectionDelegate;

private:
    using CommandPointer = std::shared_ptr<detail::Command>;

    class TimeoutWatch : public TimerService::CallbackInterface
    {
    public:
        explicit TimeoutWatch(Client& client) : client_(client) {}
        void tick() override { client_.checkTimeout(); }

    private:
        Client& client_;
    };

    Client(const std::string& url, bxr::WebsocketChannel* channel, TimerService& timers);

    // Under the queue mutex. While not ready only the handshake may go:
    // `force` lets the first queued command out regardless.
    void sendNextFromSendQueue(bool force);
    void handshakeAnswered(std::uint64_t connection, bool succeeded, rapidjson::Value& value);
    void checkTimeout();

    void onProcessing(rapidjson::Document& message);
    void onNotification(rapidjson::Document& message);
    // SUCCESS and ERROR: the command the answer belongs to gets its
    // "result" or its "error".
    void onAnswer(rapidjson::Document& message, bool succeeded);
    void logPartialErrors(rapidjson::Value& result);
    // Resolves or rejects every waiting command that carries the id;
    // false when none does. Under the queue mutex.
    bool answerWaiting(int requestId, rapidjson::Value& value, bool resolved);
    // Resolves or rejects the command in flight and lets the next one go;
    // false when there is none. Under the queue mutex.
    bool answerOutstanding(rapidjson::Value& value, bool resolved);
    void rejectLocally(const CommandPointer& command, const char* reason);
    // Closes the connection if one is open (the websocket client then
    // reconnects); a failed attempt has nothing to close.
    void closeConnection();
    void dropMalformed(const std::string& reason);

    bool ready_ = false;
    bxr::Log::Logger logger_;
    std::string url_;

    // Keeps the connection reports in the order of the connection's
    // events: a late handshake answer cannot report an older connection.
    bxr::Mutex reportMutex_;
    bxr::RecursiveMutex queueMutex_;
    std::deque<CommandPointer> sendQueue_;
    CommandPointer outstanding_;
    std::chrono::steady_clock::time_point outstandingSince_;
    std::deque<CommandPointer> waiting_;
    // Counts the connections (and their ends), so that a handshake answer
    // is taken only for the connection it was sent on.
    std::uint64_t connection_ = 0;
    bool open_ = false;
    std::chrono::milliseconds commandTimeout_{kCommandTimeout};

    // The pools go before the lists and the mutex: a callback still running
    // may queue a command.
    bxr::async::ThreadPool callbackPool_;
    bxr::async::ThreadPool eventPool_;

    TimerService& timers_;
    TimeoutWatch timeoutWatch_;
    // Destroyed first: it closes the connection and joins its thread.
    std::unique_ptr<bxr::WebsocketClient> websocket_;
    bxr::WebsocketChannel* channel_;
};

}  // namespace blueriver
}  // namespace bxr
