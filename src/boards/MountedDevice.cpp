/*
 * Carries commands to one board over its TCP stream and matches the answers to them by signature.
 * A command waits either in syncTable_, which borrows it from a blocked caller, or in asyncTable_,
 * which owns it until it is answered or dropped; deviceLock_ guards both. OPEN and CLOSE commands
 * are checked against the subscription handler's counts, so a repeated one may be answered
 * locally. Notifications go to the handler's listeners and, where a client asked, to the mounted
 * tree. A new connection drops the old callbacks and opens the counted paths again.
 */
#include "boards/MountedDevice.h"

#include "boards/ConnectableDevice.h"
#include "boards/SubscriptionHandler.h"
#include "boards/SyncBoardCommand.h"
#include "objecttree/PropertyDescriptorList.h"
#include "protocol/BX3Escaper.h"
#include "protocol/RequestWait.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"
#include "runtime/TcpStream.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

Bx3ResponseParser MountedDevice::bx3ResponseParser;
Bx3CommandGenerator MountedDevice::bx3CommandGenerator;

namespace {

constexpr unsigned int kFacilityLocal7 = 184;
constexpr const char* kTrafficLogName = "Bx3Logger";

// What the board would answer an OPEN or CLOSE it need not see.
constexpr const char* kLocalOpenAnswer = "o-\r\n";
constexpr const char* kLocalCloseAnswer = "c-\r\n";
// The signature of a command that never goes out: the one a waiting
// request is answered with.
constexpr unsigned short kUnsentSignature = 0;
// The length of "%04X#" in front of a command text.
constexpr std::size_t kSignaturePrefixLength = 5;

// The path a subscription is counted under: the one on the wire.
std::string subscriptionPath(const BoardCommand& command)
{
    return Bx3CommandGenerator::remotePath(command.getNodeName().data()).data();
}

// What a board brought a request that waited for it: the link's verdict
// and the answer lines.
class BoardAnswer final : public RequestWait::Outcome
{
public:
    BoardAnswer(Bx3ErrorCodes_t code, Bx3ResponseLines lines)
        : code_(code), lines_(std::move(lines))
    {}
    // Copies out of the stored answer and leaves it unchanged, so that it can fill another command
    // when a later pass replays the same step.
    void fill(BoardCommand& command) const
    {
        command.setErrorCode(code_);
        command.setResponse(lines_);
        command.setCommandFinished();
    }

private:
    const Bx3ErrorCodes_t code_;
    const Bx3ResponseLines lines_;
};

// The command a waiting request sent: its answer finishes the request's step.
class WaitedCommand final : public MountedDevice::BoardCommandBase
{
public:
    using BoardCommandBase::BoardCommandBase;
    void setStep(std::shared_ptr<RequestWait::Step> step) { step_ = std::move(step); }
    void processCommandResponse() override
    {
        if (step_) {
            step_->finish(std::make_shared<BoardAnswer>(getErrorCode(), getResponse()));
        }
    }

private:
    std::shared_ptr<RequestWait::Step> step_;
};

}  // namespace

// The signature is taken at construction, so device must not be null, and a command that is never
// sent still uses one up.
MountedDevice::BoardCommandBase::BoardCommandBase(MountedDevice* device, BX3OperationType operation,
                                                  const NodePath* path, const String& name,
                                                  const String& value)
    : BoardCommand(&bx3ResponseParser, &bx3CommandGenerator, device->takeSignature(), operation,
                   path, name, value)
{}

// The bases receive this before the members below are constructed, so they must not use those
// members yet. A null log is replaced by the pool's log of the device's name.
MountedDevice::MountedDevice(const char* name, ConnectableDevice* device, Log* log)
    : VirtualNodeHandler(this, &bx3ResponseParser),
      MountedNode(name, this, &bx3ResponseParser, &bx3CommandGenerator, this),
      Bx3ResponseBuffer(this),
      device_(device),
      log_(log != nullptr ? log : LogPool::getInstance()->getLog(name, SystemLog::kFacilityLocal0)),
      trafficLog_(LogPool::getInstance()->getLog(kTrafficLogName, kFacilityLocal7)),
      subscriptionHandler_(std::make_unique<SubscriptionHandler>(this)),
      presence_(std::make_shared<Presence>())
{
    presence_->device = this;
}

MountedDevice::~MountedDevice()
{
    {
        // A waiting request's deadline that comes later finds nothing here.
        std::lock_guard<std::mutex> guard(presence_->mutex);
        presence_->device = nullptr;
    }
    subscriptionHandler_.reset();
    // Declared outside the locked block, so that the commands are destroyed after the lock is
    // released. Their callables do not run. syncTable_ holds borrowed pointers and is just
    // emptied.
    std::map<unsigned short, std::unique_ptr<BoardCommand>> dropped;
    {
        LockGuard guard(deviceLock_);
        dropped.swap(asyncTable_);
        syncTable_.clear();
    }
}

// The result has 16 bits: after 65535 comes 0, so a number can return while an old command still
// waits under it. This is why the tables are checked by command pointer as well as by signature
// before an entry is removed for a caller that gave up.
unsigned short MountedDevice::takeSignature()
{
    return signatureCounter_.fetch_add(1);
}

// Callers blocked in sendCommandSync are not counted, as they wait in the other table.
std::size_t MountedDevice::getPendingCallbackCount() const
{
    LockGuard guard(deviceLock_);
    return asyncTable_.size();
}

// Sending ---------------------------------------------------------------------

bool MountedDevice::isSubscriptionCommandSendRequired(const BoardCommand& command) const
{
    // Other commands always go out. For OPEN and CLOSE the device is asked first; only when it
    // does not allow them all does the handler's count for the path decide.
    const BX3OperationType operation = command.getOperation();
    if (!Bx3ClientCommand::isSubscriptionCommand(operation)) {
        return true;
    }
    if (device_ != nullptr && device_->areAllOpenCloseCommandsAllowed()) {
        return true;
    }
    return subscriptionHandler_->needToSendSubscriptionCommand(subscriptionPath(command),
                                                               operation);
}

// Stores the answer before marking the command finished, so that a finished command has its
// response. An operation that is neither OPEN nor CLOSE gets an empty one.
void MountedDevice::imitateSuccessfulSubscriptionCommandResult(BoardCommand& command)
{
    const BX3OperationType operation = command.getOperation();
    const char* answer = Bx3ClientCommand::isOpen(operation)    ? kLocalOpenAnswer
                         : Bx3ClientCommand::isClose(operation) ? kLocalCloseAnswer
                                                                : "";
    command.saveRawResponse(String(answer));
    command.setCommandFinished();
}

// sendCommand and sendCommandSync call this under deviceLock_, which keeps the texts of two
// threads from mixing on the stream. A partial write is a failure: 12 of 20 bytes give false.
bool MountedDevice::writeCommand(BoardCommand& command, TcpStream& stream)
{
    const String& text = command.getCommandString();
    command.setSendTime();
    trafficLog_->log(Log::Debug, device_ != nullptr ? device_->getId() : "", 0, "< %s",
                     text.data());
    if (stream.writeAll(text.data(), text.size()) == static_cast<int>(text.size())) {
        return true;
    }
    // Read before anything else is called, since logging may overwrite errno.
    const int error = errno;
    command.setErrorCode(BX3_INTERNAL_ERROR);
    log_->log(Log::Warning, "BX3", static_cast<unsigned int>(error), "Failed to send message: %s",
              text.data());
    return false;
}

// Owns the command from here on, whatever the result. False means a null command or no stream, and
// then the callable does not run. A failed write returns true and reaches the callable as an error
// code in the command.
bool MountedDevice::sendCommand(BoardCommandBase* command)
{
    std::unique_ptr<BoardCommand> owned(command);
    if (!owned) {
        return false;
    }
    // Decided before the device lock: the handler's lock comes first.
    const bool send = isSubscriptionCommandSendRequired(*owned);
    // Holds a command that is complete without the board, either answered locally or not written,
    // until the lock is released.
    std::unique_ptr<BoardCommand> finishedNow;
    {
        LockGuard guard(deviceLock_);
        std::shared_ptr<TcpStream> stream = device_ != nullptr ? device_->getTcpStream() : nullptr;
        if (!stream) {
            return false;
        }
        if (!send) {
            imitateSuccessfulSubscriptionCommandResult(*owned);
            finishedNow = std::move(owned);
        } else {
            // Both are read before the move below leaves owned empty.
            const unsigned short signature = owned->getSignature();
            BoardCommand* written = owned.get();
            // A command still waiting under this signature is one whose
            // answer never came; it must not receive this one's.
            asyncTable_[signature] = std::move(owned);
            if (!writeCommand(*written, *stream)) {
                written->setCommandFinished();
                // Taken back out of the table, so that the command is reported exactly once,
                // below.
                finishedNow = std::move(asyncTable_[signature]);
                asyncTable_.erase(signature);
            }
        }
    }
    // Outside the device lock: a callable may send further commands.
    if (finishedNow) {
        finishedNow->processCommandResponse();
    }
    return true;
}

// A stream that exists but is closed counts as no link. It may still close after this check, so
// the result of a write has to be looked at as well.
std::shared_ptr<TcpStream> MountedDevice::openLink() const
{
    std::shared_ptr<TcpStream> stream = device_ != nullptr ? device_->getTcpStream() : nullptr;
    return stream && !stream->isClosed() ? stream : nullptr;
}

// The caller owns the returned command, which is not null; failures show in its error code. Client
// subscriptions and calls made within a waiting request are handed on, and only the remaining case
// blocks the thread until the answer or the time-out.
BoardCommand* MountedDevice::sendCommandSync(BX3OperationType operation, NodePath* path,
                                             String name, String value)
{
    if (Bx3ClientCommand::isClientCommand(operation)) {
        return sendClientSubscription(operation, path, name, value);
    }
    if (RequestWait* waits = RequestWait::current()) {
        return sendForWaitingRequest(*waits, operation, path, name, value);
    }
    auto command = std::make_unique<SyncBoardCommand>(
        &bx3ResponseParser, &bx3CommandGenerator, takeSignature(), operation, path, name, value);
    const bool send = isSubscriptionCommandSendRequired(*command);
    const std::shared_ptr<TcpStream> stream = openLink();
    if (!stream) {
        command->setErrorCode(BX3_NOT_EXISTS);
        return command.release();
    }
    if (!send) {
        imitateSuccessfulSubscriptionCommandResult(*command);
    } else {
        const unsigned short signature = command->getSignature();
        {
            LockGuard guard(deviceLock_);
            // emplace does not replace an entry that is already there, and entered keeps this call
            // from erasing one that belongs to another caller.
            const bool entered = syncTable_.emplace(signature, command.get()).second;
            if (!writeCommand(*command, *stream)) {
                // Nothing went out: no answer will come to wait for.
                if (entered) {
                    syncTable_.erase(signature);
                }
                return command.release();
            }
        }
        // Waits without deviceLock_, because handleBx3Response needs that lock to deliver the
        // answer.
        const bool answered = command->waitForCommandExecution();
        LockGuard guard(deviceLock_);
        // The entry must go before the command is returned, or a late answer would be written into
        // a command the caller may have deleted. It can be missing already, after an answer under
        // a reused signature or a cleanUp.
        auto found = syncTable_.find(signature);
        if (found != syncTable_.end() && found->second == command.get()) {
            syncTable_.erase(found);
        }
        // An answer may have come between the time-out and the lock.
        if (!answered && !command->isFinished()) {
            command->setErrorCode(BX3_NOT_EXISTS);
        }
    }
    return command.release();
}

// Does not wait for the board. The returned command says whether the OPEN or CLOSE was counted
// and, where needed, written; a refusal by the board comes later and is only logged.
BoardCommand* MountedDevice::sendClientSubscription(BX3OperationType operation, NodePath* path,
                                                    const String& name, const String& value)
{
    auto answer = std::make_unique<SyncBoardCommand>(
        &bx3ResponseParser, &bx3CommandGenerator, kUnsentSignature, operation, path, name, value);
    if (!openLink()) {
        answer->setErrorCode(BX3_NOT_EXISTS);
        return answer.release();
    }
    const std::string remote = subscriptionPath(*answer);
    // Set at once when the write fails (the callable runs inside sendCommand).
    auto verdict = std::make_shared<std::atomic<Bx3ErrorCodes_t>>(BX3_OK);
    // Tells a missing stream from a failed write: sendCommand returns false for the first and true
    // for the second.
    bool sent = false;
    const bool counted = subscriptionHandler_->countClientCommand(remote, operation, [&] {
        // Copied to a local, so that the inner callable, which may run after this function has
        // returned, captures the pointer and not this.
        Log* log = log_;
        const bool open = Bx3ClientCommand::isOpen(operation);
        sent = sendCommand(new Bx3Command<std::function<void(BoardCommand*)>>(
            this, operation, path, name, value,
            [verdict, log, open, remote](BoardCommand* command) {
                verdict->store(command->getErrorCode());
                if (command->getErrorCode() != BX3_OK) {
                    return;  // logged where the write failed
                }
                const Bx3ResponseLines& lines = command->getResponse();
                const Bx3ErrorCodes_t code = open ? bx3ResponseParser.processOpenCommand(lines)
                                                  : bx3ResponseParser.processCloseCommand(lines);
                if (code != BX3_OK && log != nullptr) {
                    log->log(
                        Log::Warning, "BX3", static_cast<unsigned int>(code),
                        open ? "The board refused to open %s" : "The board refused to close %s",
                        remote.c_str());
                }
            }));
        return sent && verdict->load() == BX3_OK;
    });
    // Without a stream sent is false and the client gets BX3_NOT_EXISTS; after a failed write
    // verdict holds the BX3_INTERNAL_ERROR set by writeCommand.
    if (!counted) {
        answer->setErrorCode(sent ? verdict->load() : BX3_NOT_EXISTS);
        return answer.release();
    }
    imitateSuccessfulSubscriptionCommandResult(*answer);
    return answer.release();
}

// Serves a request without blocking its thread. If the step already has an outcome, the returned
// command is filled from it and nothing is sent. Otherwise at most one command goes out, and the
// returned one carries BX3_NOT_EXISTS while the step waits.
BoardCommand* MountedDevice::sendForWaitingRequest(RequestWait& waits, BX3OperationType operation,
                                                   NodePath* path, const String& name,
                                                   const String& value)
{
    auto answer = std::make_unique<SyncBoardCommand>(
        &bx3ResponseParser, &bx3CommandGenerator, kUnsentSignature, operation, path, name, value);
    // The device and the command line name the step; the pass meets it again.
    const String& line = answer->getCommandString();
    // The signature prefix is left out of the key. For a device at address 4096 and the line
    // "0000#abc" the key is "4096:abc".
    std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(this));
    key += ':';
    key.append(line.data() + kSignaturePrefixLength, line.size() - kSignaturePrefixLength);
    if (const RequestWait::Outcome* brought = waits.replay(key)) {
        // The cast relies on steps made here being finished with nothing but a BoardAnswer, be it
        // by the command, the deadline or the failed send below.
        static_cast<const BoardAnswer*>(brought)->fill(*answer);
        return answer.release();
    }
    // Not found, in vain either way: an earlier step of this pass waits,
    // or the board is gone.
    answer->setErrorCode(BX3_NOT_EXISTS);
    if (waits.isWaiting() || !openLink()) {
        return answer.release();
    }
    auto sent = std::make_unique<WaitedCommand>(this, operation, path, name, value);
    // Noted now, because sendCommand takes the command over. The pointer serves for comparison
    // only and is not followed, as the command may be gone by the deadline.
    const unsigned short signature = sent->getSignature();
    const BoardCommand* identity = sent.get();
    std::shared_ptr<Presence> presence = presence_;
    std::shared_ptr<RequestWait::Step> step = waits.wait(
        std::move(key), RequestWait::Clock::now() + std::chrono::seconds(BoardCommand::kTimeoutSec),
        [presence, signature, identity]() -> std::shared_ptr<const RequestWait::Outcome> {
            {
                // The destructor clears the pointer under the same mutex, so the device cannot go
                // away while the command is being forgotten.
                std::lock_guard<std::mutex> guard(presence->mutex);
                if (presence->device != nullptr) {
                    presence->device->forgetCallbackCommand(signature, identity);
                }
            }
            return std::make_shared<BoardAnswer>(BX3_NOT_EXISTS, Bx3ResponseLines());
        });
    // Must come before sendCommand: a failed write runs processCommandResponse inside that call,
    // and without a step its result would be lost.
    sent->setStep(step);
    // A failed write answers the step at once, with error 10.
    if (!sendCommand(sent.release())) {
        // There was no stream, so the command was deleted without a response and the step has to
        // be finished here.
        step->finish(std::make_shared<BoardAnswer>(BX3_NOT_EXISTS, Bx3ResponseLines()));
    }
    return answer.release();
}

void MountedDevice::forgetCallbackCommand(unsigned short signature, const BoardCommand* command)
{
    // Declared before the guard and so destroyed after it, which deletes the command outside the
    // lock. The pointer is compared because a later command may have taken over the signature;
    // that one must stay.
    std::unique_ptr<BoardCommand> dropped;
    LockGuard guard(deviceLock_);
    auto found = asyncTable_.find(signature);
    if (found != asyncTable_.end() && found->second.get() == command) {
        dropped = std::move(found->second);
        asyncTable_.erase(found);
    }
}

BoardCommand* MountedDevice::sendCommandAsync(BX3OperationType, NodePath*, String, String,
                                              AsyncBoardCommand_CallbackType)
{
    return nullptr;
}

// Receiving -------------------------------------------------------------------

void MountedDevice::handleBx3Response(String& blockText, unsigned short signature)
{
    // Blocked callers are looked up first. A callback command is taken out of its table under the
    // lock but run after it, so that its callable can send further commands.
    std::unique_ptr<BoardCommand> callback;
    {
        LockGuard guard(deviceLock_);
        auto waiting = syncTable_.find(signature);
        if (waiting != syncTable_.end()) {
            // Under the lock until signalled: a caller that gave up has
            // removed its entry under it and never sees a late answer.
            waiting->second->saveRawResponse(blockText);
            waiting->second->processCommandResponse();
            return;
        }
        auto waitingCallback = asyncTable_.find(signature);
        if (waitingCallback == asyncTable_.end()) {
            return;  // late, or never sent
        }
        callback = std::move(waitingCallback->second);
        asyncTable_.erase(waitingCallback);
    }
    callback->saveRawResponse(blockText);
    callback->processCommandResponse();
}

bool MountedDevice::handleBx3PropertyNotification(NotificationType type, String& path,
                                                  String& property, String& value, bool readOnly)
{
    // Replaces the caller's value with the plain text. dispatchPropertyNotification expects it
    // unescaped, which is why the read after a new connection, whose values are already plain,
    // calls that method directly.
    std::vector<char> plain(value.size() + 1);
    BX3Escaper::unescapeString(value.data(), plain.data(), plain.size());
    value = String(plain.data());
    return dispatchPropertyNotification(type, path, property, value, readOnly);
}

bool MountedDevice::dispatchPropertyNotification(NotificationType type, const String& path,
                                                 const String& property, const String& value,
                                                 bool readOnly)
{
    const std::string pathText = path.data();
    const std::string name = property.data();
    const std::string text = value.data();
    if (type == NOTIFICATION_CHG) {
        NodePath nodePath(path.data());
        // A change on a virtual child node goes to the virtual node handling in place of the
        // listeners. A NEW is passed to the listeners without this check.
        if (isVirtualChildNode(&nodePath, property)) {
            handleVirtualNodeParentChange(path, property, value);
        } else {
            subscriptionHandler_->propagateChanges(pathText, name, text, this);
        }
    } else if (type == NOTIFICATION_NEW) {
        subscriptionHandler_->propagateChanges(pathText, name, text, this);
    }
    if ((type == NOTIFICATION_CHG || type == NOTIFICATION_NEW) &&
        !subscriptionHandler_->hasClientSubscription(pathText)) {
        return true;  // no client asked: the mounted tree need not hear it
    }
    return generateNotification(type, path, property, value, readOnly);
}

// Subscriptions ---------------------------------------------------------------

void MountedDevice::subscribe(const std::string& path, SubscriptionListenerBase* listener,
                              bool update)
{
    // Brought to the form used on the wire, so that subscribing, unsubscribing and counting use
    // the same key for a path.
    const std::string key = Bx3CommandGenerator::remotePath(path.c_str()).data();
    subscriptionHandler_->addSubscriptionListener(key, listener);
    if (update) {
        updateSubcriber(listener, key);
    }
}

// Returns before the values arrive; each is copied into the callable and runs once per property
// when the answer is handled. It must therefore hold its own copies of what it needs, and not
// references to the caller's locals.
template <typename Each>
void MountedDevice::readProperties(const std::string& path, Each each)
{
    sendCallbackCommand(GET_PROPERTIES, path, String(), String(), [each](BoardCommand* command) {
        PropertyDescriptorList answered;
        // An answer that breaks off at an error line is dropped as a whole, although answered may
        // hold the properties read before it.
        if (bx3ResponseParser.processGetPropsCommand(command->getResponse(), &answered) != BX3_OK) {
            return;  // nobody is told
        }
        for (unsigned int i = 0; i < answered.getPropertyCount(); ++i) {
            each(*answered.getPropertyDescriptorByIndex(i));
        }
    });
}

void MountedDevice::updateSubcriber(SubscriptionListenerBase* listener, const std::string& path)
{
    readProperties(path, [this, listener, path](const PropertyDescriptor& property) {
        // A listener that left meanwhile hears nothing.
        subscriptionHandler_->deliver(path, listener, property.name, property.value, this);
    });
}

void MountedDevice::unSubscribe(SubscriptionListenerBase* listener)
{
    subscriptionHandler_->removeSubscriptionListener(listener);
}

void MountedDevice::unSubscribe(const std::string& path, SubscriptionListenerBase* listener)
{
    subscriptionHandler_->removeSubscriptionListener(
        Bx3CommandGenerator::remotePath(path.c_str()).data(), listener);
}

void MountedDevice::reSendSubscriptionAndUpdateSubcribers()
{
    // The values may have changed while there was no connection, so each counted path is read and
    // its properties are reported as CHG, to listeners and subscribed clients alike. The OPEN that
    // follows has an empty callable: its answer is taken in and ignored.
    for (const std::string& path : subscriptionHandler_->getOpenNodesList()) {
        readProperties(path, [this, path](const PropertyDescriptor& property) {
            // The parser has unescaped the value already.
            dispatchPropertyNotification(NOTIFICATION_CHG, String(path.c_str()),
                                         String(property.name), String(property.value.c_str()),
                                         property.readOnly);
        });
        sendCallbackCommand(CLIENT_OPEN, path, String(), String(), [](BoardCommand*) {});
    }
}

// Synchronous reads and writes ------------------------------------------------

bool MountedDevice::synchronous(BX3OperationType operation, const char* node, const char* name,
                                const char* value, String* out)
{
    // Null texts count as empty. On success out receives the first answer line, or an empty text
    // if there is none; on failure it keeps its value.
    NodePath path(node != nullptr ? node : "");
    std::unique_ptr<BoardCommand> command(sendCommandSync(operation, &path,
                                                          String(name != nullptr ? name : ""),
                                                          String(value != nullptr ? value : "")));
    if (command->getErrorCode() != BX3_OK) {
        return false;
    }
    if (out != nullptr) {
        *out = command->getResponse().empty() ? String() : command->getResponse().front();
    }
    return true;
}

bool MountedDevice::readProperty(const char* node, const char* property, String* out)
{
    return synchronous(GET_PROPERTY, node, property, "", out);
}

bool MountedDevice::writeProperty(const char* node, const char* property, const char* value,
                                  String* out)
{
    return synchronous(SET_PROPERTY, node, property, value, out);
}

bool MountedDevice::callMethod(const char* node, const char* method, const char* arguments,
                               String* out)
{
    return synchronous(CALL_METHOD, node, method, arguments, out);
}

bool MountedDevice::readPropertyValue(const char* node, const char* property, long* out, int base)
{
    // Converts what follows the first '=' of the answer: "x=12" gives 12 in base 10 and 18 in base
    // 16. Text behind the number is ignored, so "x=12ab" in base 10 is 12 as well. Without a digit
    // the result is false and out becomes 0. A number too large for long gives the nearest limit
    // and true.
    String line;
    if (!readProperty(node, property, &line)) {
        return false;
    }
    const char* equals = std::strchr(line.data(), '=');
    if (equals == nullptr || out == nullptr) {
        return false;
    }
    char* end = nullptr;
    *out = std::strtol(equals + 1, &end, base);
    return end != equals + 1;
}

// Life cycle ------------------------------------------------------------------

void MountedDevice::cleanUp()
{
    // Dropped callables do not run. A caller blocked in sendCommandSync still owns its command and
    // ends with its time-out, and a waiting request ends with its step's deadline. Unlike
    // onConncet, this also clears the subscriptions.
    dropStaleCallbackCommands();
    {
        LockGuard guard(deviceLock_);
        syncTable_.clear();
    }
    subscriptionHandler_->clear();
}

void MountedDevice::dropStaleCallbackCommands()
{
    // The swap empties the table under the lock; the commands are destroyed when stale goes out of
    // scope, after the lock is released.
    std::map<unsigned short, std::unique_ptr<BoardCommand>> stale;
    {
        LockGuard guard(deviceLock_);
        stale.swap(asyncTable_);
    }
}

void MountedDevice::onConncet()
{
    // Has to come first: the reads and OPENs sent next wait in the same table and would be dropped
    // with the old commands.
    dropStaleCallbackCommands();
    reSendSubscriptionAndUpdateSubcribers();
}

// Waiting callbacks and counted subscriptions are left as they are; onConncet deals with both at
// the next connection.
void MountedDevice::onDisconnect() {}
