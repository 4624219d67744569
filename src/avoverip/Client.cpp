/*
 * Sends text commands over one websocket connection and matches the JSON replies to them. A
 * command goes from the send queue into the single outstanding slot; an answer ends it there, or a
 * PROCESSING reply moves it to the waiting list under a request id until its result is fetched.
 * Each new connection first sends a handshake, and queued commands follow only after that has
 * succeeded. Answers are handed to the callback pool, other notifications to the event pool. The
 * queue, the slot, the list and the connection flags are shared under queueMutex_; a method that
 * also needs reportMutex_ takes that one first.
 */
#include "avoverip/Client.h"

#include "avoverip/EventMessage.h"
#include "runtime/JsonFieldGetter.h"
#include "runtime/JsonToString.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace bxr {
namespace blueriver {

namespace {

// The failure values the client gives its commands itself.
constexpr const char* kSendFailed = "Send failed";
constexpr const char* kDisconnected = "Disconnected from websocket!";
constexpr const char* kCouldNotSendRequest = "Could not send request";
constexpr const char* kTimedOut = "Command timed out";

// Whether the text's arrays and objects nest at most `limit` deep. The
// parser, the copies and the writer recurse once per level, on the
// websocket thread's small stack.
bool nestsWithin(const char* data, unsigned length, unsigned limit)
{
    // Counts open brackets only, without matching their kinds; whether the text is valid JSON is
    // left to the parser. With a limit of 2, "[[1]]" passes and "[[[" fails at its third bracket.
    unsigned depth = 0;
    bool inString = false;
    for (unsigned i = 0; i < length; ++i) {
        const char character = data[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string and the brackets
            // after it are not counted as nesting.
            if (character == '\\') {
                ++i;
            } else if (character == '"') {
                inString = false;
            }
        } else if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if ((character == ']' || character == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

// "request_id": an integer, or null (also when missing); false for any
// other type.
bool readRequestId(const rapidjson::Value& message, bool* present, int* id)
{
    // On a false return *id is left as it was, and it is set only when *present is true, so
    // callers must check both before they use it.
    const auto found = message.FindMember("request_id");
    *present = found != message.MemberEnd() && !found->value.IsNull();
    if (!*present) {
        return true;
    }
    // IsInt also refuses numbers that do not fit an int, so such an id counts as one of the wrong
    // type.
    if (!found->value.IsInt()) {
        return false;
    }
    *id = found->value.GetInt();
    return true;
}

// The member, or the fallback (a null value) when it is missing or the
// value is no object (RapidJSON's member look-ups need an object).
rapidjson::Value& memberOr(rapidjson::Value& object, const char* name, rapidjson::Value& fallback)
{
    // The result is a reference into the object or to the fallback itself, so both must outlive
    // its use. Chained look-ups work because a null fallback is no object and leads on to the next
    // fallback.
    if (!object.IsObject()) {
        return fallback;
    }
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() ? found->value : fallback;
}

rapidjson::Document localFailure(const char* reason)
{
    // StringRef does not copy the text, so the reason must outlive the document; the constants
    // above do.
    rapidjson::Document failure;
    failure.SetObject();
    failure.AddMember("error", rapidjson::StringRef(reason), failure.GetAllocator());
    return failure;
}

// A server's failure value as a text: its "message", or the whole value.
std::string failureText(rapidjson::Value& value)
{
    const bxr::old::Result<std::string> message =
        bxr::jsonutils::JsonFieldGetter(value).getString("message");
    return message.hasError() ? bxr::jsonutils::jsonToString(value, false) : message.value();
}

}  // namespace

constexpr const char* Client::kHandshake;
constexpr std::chrono::milliseconds Client::kCommandTimeout;
constexpr unsigned Client::kTimeoutCheckPeriodMs;
constexpr int Client::kCallbackWorkers;
constexpr unsigned Client::kMaxNesting;

// A null channel tells the common constructor to create and own a websocket client.
Client::Client(const std::string& url) : Client(url, nullptr, *TimerService::getInstance()) {}

// The given channel is only borrowed: it must outlive this client, and it is neither started nor
// connected here.
Client::Client(bxr::WebsocketChannel& channel, TimerService& timers) : Client("", &channel, timers)
{}

Client::Client(const std::string& url, bxr::WebsocketChannel* channel, TimerService& timers)
    : logger_("BlueriverClient"),
      url_(url),
      callbackPool_(kCallbackWorkers, 0),
      eventPool_(1, 0),
      timers_(timers),
      timeoutWatch_(*this),
      channel_(channel)
{
    // Without it no command ever times out.
    if (timers_.registerTimer(&timeoutWatch_, kTimeoutCheckPeriodMs) != 0) {
        logger_.error("BlueriverClient has no time-out timer");
    }
    if (channel_ != nullptr) {
        return;
    }
    websocket_ = std::make_unique<bxr::WebsocketClient>(this);
    channel_ = websocket_.get();
    websocket_->setReconnect(true);
    // A closed connection is followed at once; refused attempts back off
    // in the websocket client.
    websocket_->setReconnectTimeout(std::chrono::nanoseconds(1));
    if (websocket_->start() != 0) {
        logger_.error("BlueriverClient cannot start its connection");
    }
    websocket_->connect(url_);
}

Client::~Client()
{
    // The timer goes first, so that no new time-out check is started for a client being torn down.
    // The websocket is then destroyed without queueMutex_ held, because its callbacks lock that
    // mutex themselves.
    timers_.unregisterTimer(&timeoutWatch_);
    // Its last connection's end fails what is in flight or waiting.
    websocket_.reset();
    std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
    open_ = false;  // callbacks still running hand nothing to the channel
    ready_ = false;
}

void Client::sendCommand(const std::string& text, Callback&& onSuccess, Callback&& onFailure)
{
    // Before the handshake has succeeded the command just stays queued. Its time-out counts from
    // the moment it is sent, not from this call.
    auto command =
        std::make_shared<detail::Command>(text, std::move(onSuccess), std::move(onFailure));
    std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
    sendQueue_.push_back(std::move(command));
    sendNextFromSendQueue(false);
}

void Client::setCommandTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
    commandTimeout_ = timeout;
}

void Client::sendNextFromSendQueue(bool force)
{
    // The caller holds queueMutex_. One command at a time may be unanswered, because a reply
    // without a request id can only be matched to the outstanding one. A successful send fills the
    // slot and ends the loop; only a failed send goes on to the next command.
    while ((ready_ || force) && open_ && !outstanding_ && !sendQueue_.empty()) {
        // Force lets just the handshake out ahead of ready_. If its send fails, the loop stops
        // here instead of sending ordinary commands on a connection that has not been set up.
        force = false;
        CommandPointer command = std::move(sendQueue_.front());
        sendQueue_.pop_front();
        const std::error_code error = channel_->sendText(command->getMessage());
        if (error) {
            logger_.error("BlueriverClient send failed: %s", error.message());
            rejectLocally(command, kSendFailed);
        } else {
            outstanding_ = std::move(command);
            outstandingSince_ = std::chrono::steady_clock::now();
        }
    }
}

void Client::onConnect()
{
    std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
    // The number ties the handshake's callbacks to this connection. If it is 5 here, a disconnect
    // makes it 6 and the next connect 7, so a late answer carrying 5 is ignored.
    const std::uint64_t connection = ++connection_;
    open_ = true;
    auto handshake = std::make_shared<detail::Command>(
        kHandshake,
        [this, connection](rapidjson::Value& value) { handshakeAnswered(connection, true, value); },
        [this, connection](rapidjson::Value& value) {
            handshakeAnswered(connection, false, value);
        });
    // At the front, since commands kept from before the connection may already be queued.
    sendQueue_.push_front(std::move(handshake));
    sendNextFromSendQueue(true);
}

void Client::handshakeAnswered(std::uint64_t connection, bool succeeded, rapidjson::Value& value)
{
    if (!succeeded) {
        logger_.error("require blueriver_api got error: %s", failureText(value));
    }
    // Held until the delegate has returned, so that a disconnect in the meantime reports false
    // only after this true. queueMutex_ is released before the delegate is called, so other
    // threads can still queue commands.
    std::lock_guard<bxr::Mutex> report(reportMutex_);
    {
        std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
        // The connection may have ended, and another begun, since the
        // answer came: it is not this one's to judge.
        if (connection != connection_ || !open_) {
            return;
        }
        if (!succeeded) {
            channel_->disconnect();  // the websocket client reconnects
            return;
        }
        // Set before the queue is run, as an unforced send needs it.
        ready_ = true;
        sendNextFromSendQueue(false);
    }
    connectionDelegate(true);
}

void Client::onDisconnect()
{
    std::lock_guard<bxr::Mutex> report(reportMutex_);
    {
        std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
        // A new number makes the answer to a handshake still in flight void, including the
        // rejection it gets below.
        ++connection_;
        open_ = false;
        ready_ = false;
        // Commands already sent are failed, not sent again on the next connection: first those
        // waiting for a result, then the outstanding one.
        for (const CommandPointer& command : waiting_) {
            rejectLocally(command, kDisconnected);
        }
        waiting_.clear();
        if (outstanding_) {
            rejectLocally(outstanding_, kDisconnected);
            outstanding_.reset();
        }
    }
    // The send queue stays: it goes out after the next handshake.
    connectionDelegate(false);
}

void Client::onError(std::error_code)
{
    // A failed attempt has nothing to close; an error on an open
    // connection closes it, and the websocket client reconnects.
    closeConnection();
}

void Client::checkTimeout()
{
    std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
    // Only the outstanding command is timed; one that PROCESSING has moved to the waiting list is
    // not. With a limit of 500 ms, a command sent at 0 ms is kept by a check at 499 ms and
    // rejected by the first check at 500 ms or later, so the check period can add to the limit.
    if (!outstanding_ || std::chrono::steady_clock::now() - outstandingSince_ < commandTimeout_) {
        return;
    }
    logger_.error("BlueriverClient command timed out: %s", outstanding_->getMessage());
    rejectLocally(outstanding_, kTimedOut);
    outstanding_.reset();
    // A late answer could no longer be told from the next command's: the
    // connection starts afresh, and the queue goes on after its handshake.
    closeConnection();
}

void Client::onReceive(const char* data, unsigned length)
{
    // Must come before Parse, which itself recurses into the nesting. The checks that follow are
    // ordered too: FindMember needs an object, and GetString needs a string.
    if (!nestsWithin(data, length, kMaxNesting)) {
        dropMalformed("nested too deep");
        return;
    }
    rapidjson::Document message;
    message.Parse(data, length);
    if (message.HasParseError()) {
        logger_.error("Failed to parse the response!");
        return;
    }
    if (!message.IsObject()) {
        dropMalformed("not an object");
        return;
    }
    const auto status = message.FindMember("status");
    if (status == message.MemberEnd() || !status->value.IsString()) {
        dropMalformed("no status text");
        return;
    }
    // Built with its length, so a status with an embedded zero character does not pass for one of
    // the known words.
    const std::string text(status->value.GetString(), status->value.GetStringLength());
    if (text == "PROCESSING") {
        onProcessing(message);
    } else if (text == "NOTIFICATION") {
        onNotification(message);
    } else if (text == "SUCCESS" || text == "ERROR") {
        onAnswer(message, text == "SUCCESS");
    } else {
        // Unlike a malformed message, which is only dropped, an unknown status ends the
        // connection, and the commands in flight fail with it.
        logger_.error("Unknown response status: %s", text);
        closeConnection();
    }
}

void Client::onProcessing(rapidjson::Document& message)
{
    bool present = false;
    int requestId = 0;
    if (!readRequestId(message, &present, &requestId) || !present) {
        dropMalformed("PROCESSING without an integer request_id");
        return;
    }
    std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
    if (!outstanding_) {
        logger_.error("Received PROCESSING with no pending command");
        return;
    }
    // The id is what later replies are matched by. Say A is outstanding and PROCESSING names 7: A
    // waits as 7 and B is sent. REQUEST_COMPLETE for 7 makes the client send "request 7", and the
    // answer naming 7 then goes to A while B keeps the slot.
    outstanding_->setRequestId(requestId);
    waiting_.push_back(std::move(outstanding_));
    outstanding_.reset();
    sendNextFromSendQueue(false);
}

void Client::onNotification(rapidjson::Document& message)
{
    rapidjson::Value none;
    rapidjson::Value& result = memberOr(message, "result", none);
    rapidjson::Value noEvents;
    rapidjson::Value& events = memberOr(result, "events", noEvents);
    if (!events.IsArray()) {
        dropMalformed("NOTIFICATION without an events array");
        return;
    }
    // Held over the whole loop, so a command found in the waiting list is still there when a
    // failed send has to answer it.
    std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
    for (rapidjson::Value& event : events.GetArray()) {
        if (!event.IsObject()) {
            dropMalformed("an event that is not an object");
            continue;
        }
        bxr::old::Result<std::string> type =
            bxr::jsonutils::JsonFieldGetter(event).getString("event_type");
        bxr::old::Result<int> requestId =
            bxr::jsonutils::JsonFieldGetter(event).getInt("request_id");
        // A completion whose id no waiting command has is treated like any other event and goes to
        // the event pool.
        const bool completes =
            !type.hasError() && type.value() == "REQUEST_COMPLETE" && !requestId.hasError() &&
            std::any_of(waiting_.begin(), waiting_.end(), [&](const CommandPointer& command) {
                return command->getRequestId() == requestId.value();
            });
        if (!completes) {
            eventPool_.schedule(std::make_shared<detail::EventMessage>(event, this));
            continue;
        }
        // Straight on the socket: the answer names the request, so it needs
        // no place in the queue.
        const std::error_code error =
            open_ ? channel_->sendText("request " + std::to_string(requestId.value()))
                  : make_error_code(WebsocketClientErrorCodes::SendFailed);
        // With the request unsent no result would come, so the waiting command is failed now
        // rather than left until the connection ends.
        if (error) {
            logger_.error("BlueriverClient send failed: %s", error.message());
            rapidjson::Document failure = localFailure(kCouldNotSendRequest);
            answerWaiting(requestId.value(), failure, false);
        }
    }
}

void Client::onAnswer(rapidjson::Document& message, bool succeeded)
{
    bool present = false;
    int requestId = 0;
    // An id of the wrong type drops the whole reply, and the outstanding command stays in its slot
    // until another answer, its time-out or a disconnect.
    if (!readRequestId(message, &present, &requestId)) {
        dropMalformed(std::string(succeeded ? "SUCCESS" : "ERROR") +
                      " with a request_id that is not an integer");
        return;
    }
    rapidjson::Value none;
    rapidjson::Value& value = memberOr(message, succeeded ? "result" : "error", none);
    if (succeeded) {
        logPartialErrors(value);
    }
    {
        std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
        // A reply that names a waiting command is that command's alone.
        if (!(present && answerWaiting(requestId, value, succeeded)) &&
            !answerOutstanding(value, succeeded) && succeeded) {
            logger_.error("Received SUCCESS with no pending command");
        }
    }
    if (!succeeded) {
        logger_.error("Error message received: %s", failureText(value));
    }
    rapidjson::Value noOther;
    if (!memberOr(message, succeeded ? "error" : "result", noOther).IsNull()) {
        logger_.error(succeeded ? "Received SUCCESS with error not null"
                                : "Received ERROR with result not null");
    }
}

void Client::logPartialErrors(rapidjson::Value& result)
{
    // A SUCCESS may carry an array of errors inside its result. They are only logged; the command
    // still counts as succeeded.
    rapidjson::Value none;
    rapidjson::Value& errors = memberOr(result, "error", none);
    if (!errors.IsArray()) {
        return;
    }
    for (rapidjson::Value& entry : errors.GetArray()) {
        const bxr::old::Result<std::string> reason =
            bxr::jsonutils::JsonFieldGetter(entry).getString("reason");
        const bxr::old::Result<std::string> device =
            bxr::jsonutils::JsonFieldGetter(entry).getString("device_id");
        logger_.error("Received SUCCESS with error inside, reason: %s, device_id: %s",
                      reason.value(), device.value());
    }
}

bool Client::answerWaiting(int requestId, rapidjson::Value& value, bool resolved)
{
    // The caller holds queueMutex_. All commands with the id are answered: with ids 4, 7, 7 and a
    // reply for 7, both sevens are removed and 4 stays. erase returns the next position, so the
    // iterator is advanced only when nothing was removed.
    bool found = false;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if ((*it)->getRequestId() != requestId) {
            ++it;
            continue;
        }
        (*it)->answer(&callbackPool_, value, resolved);
        it = waiting_.erase(it);
        found = true;
    }
    return found;
}

bool Client::answerOutstanding(rapidjson::Value& value, bool resolved)
{
    if (!outstanding_) {
        return false;
    }
    // The slot must be empty before the next send, which does nothing while it is filled; the
    // local pointer keeps the command alive for its answer.
    CommandPointer command = std::move(outstanding_);
    outstanding_.reset();
    command->answer(&callbackPool_, value, resolved);
    sendNextFromSendQueue(false);
    return true;
}

void Client::rejectLocally(const CommandPointer& command, const char* reason)
{
    // The failure has an "error" member and no "message", so failureText prints it whole, such as
    // {"error":"Command timed out"}. The document ends with this call, so reject must not keep a
    // reference to it.
    rapidjson::Document failure = localFailure(reason);
    command->reject(&callbackPool_, failure);
}

void Client::closeConnection()
{
    // The mutex is recursive, so checkTimeout can call this while holding it. The flags are left
    // alone here; onDisconnect resets them and fails the commands in flight.
    std::lock_guard<bxr::RecursiveMutex> lock(queueMutex_);
    if (open_) {
        channel_->disconnect();
    }
}

void Client::dropMalformed(const std::string& reason)
{
    // Only logs: the connection stays up and the pending commands keep their places.
    logger_.error("Dropped a malformed message: %s", reason);
}

}  // namespace blueriver
}  // namespace bxr
