#pragma once

#include "boards/BoardCommand.h"
#include "boards/Bx3CommandGenerator.h"
#include "boards/Bx3CommandSenderInterface.h"
#include "boards/Bx3ResponseBuffer.h"
#include "boards/Bx3ResponseHandlerInterface.h"
#include "boards/Bx3ResponseParser.h"
#include "boards/MountedNode.h"
#include "boards/VirtualNodeHandler.h"
#include "objecttree/NodePath.h"
#include "runtime/RecursiveMutex.h"
#include "runtime/String.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class ConnectableDevice;
class RequestWait;
class TcpStream;
class Log;

// The BX3 client towards one board, and the board's "MNT" node. Every
// command carries the device's next 16-bit signature, which the board
// echoes in the frame of its answer. Synchronous commands block their
// caller up to 5 s on the monotonic clock; callback commands (created with
// new, owned by the device from sendCommand on) run their callable on the
// link reader's thread when the answer comes, or at once when they are
// answered locally or cannot be written.
//
// A synchronous command of a request that may wait (RequestWait: a client's
// request on its processor's thread) blocks nobody: it goes out as a
// callback command, the request waits for its answer (or its 5 s) without
// its processor, and in the request's next pass the same command is
// answered with what came. A client's OPEN and CLOSE never wait: they are
// counted when they go out and answered as the local answer (the board's
// answer is only logged when it refuses), as a client's open is counted on
// the node whatever the board says. The board's notifications go to
// the controller's listeners, to the virtual-node handling and to the
// mounted tree; OPEN and CLOSE are reference-counted per path by the
// subscription handler, so any number of subscribers costs one OPEN.
//
// The error code the device puts in a command is the link's verdict: 2 (no
// stream, closed stream, no answer in time) or 10 (not written).
//
// Lock order: subscription handler, then the device lock (recursive; it
// guards the pending tables and serialises the writes). No lock is held
// while a synchronous caller waits, nor while a callable runs.
class MountedDevice : public VirtualNodeHandler,
                      public Bx3CommandSenderInterface,
                      public MountedNode,
                      public Bx3ResponseHandlerInterface,
                      public Bx3ResponseBuffer
{
public:
    class SubscriptionHandler;
    // Copies the board's RAM log into a controller log; not wired in.
    class RemoteRamLogHandler;

    // A controller object that follows remote nodes. It removes itself
    // (unSubscribe) before it goes away.
    class SubscriptionListenerBase
    {
    public:
        virtual ~SubscriptionListenerBase() = default;
        // One property value of the remote path; the value is plain text.
        virtual void onPropertyChange(const std::string& path, const std::string& property,
                                      const std::string& value, MountedDevice* device) = 0;
    };

    // A command whose signature comes from one device's counter.
    class BoardCommandBase : public BoardCommand
    {
    public:
        BoardCommandBase(MountedDevice* device, BX3OperationType operation, const NodePath* path,
                         const String& name, const String& value);
        bool isCommandFinished() const { return isFinished(); }
    };

    // The callback command: its callable gets the finished command and
    // reads it through getErrorCode, getResponse and the shared parser.
    template <typename Callback>
    class Bx3Command : public BoardCommandBase
    {
    public:
        Bx3Command(MountedDevice* device, BX3OperationType operation, const NodePath* path,
                   const String& name, const String& value, Callback callback)
            : BoardCommandBase(device, operation, path, name, value), callback_(std::move(callback))
        {}
        void processCommandResponse() override { callback_(this); }

    private:
        Callback callback_;
    };

    static Bx3ResponseParser bx3ResponseParser;
    static Bx3CommandGenerator bx3CommandGenerator;

    // With a null log the device logs to the pool's instance of its name.
    MountedDevice(const char* name, ConnectableDevice* device, Log* log);
    ~MountedDevice() override;

    // Every fire-and-forget command of the system is made this way.
    template <typename Callback>
    void sendCallbackCommand(BX3OperationType operation, const std::string& path,
                             const String& name, const String& value, Callback callback)
    {
        NodePath nodePath(path.c_str());
        // Without a stream the board is gone, and with it the wish for an answer.
        (void)sendCommand(
            new Bx3Command<Callback>(this, operation, &nodePath, name, value, std::move(callback)));
    }

    // Takes the command over. False only when the board has no stream (the
    // command is then deleted without its callable).
    [[nodiscard]] bool sendCommand(BoardCommandBase* command);
    BoardCommand* sendCommandSync(BX3OperationType operation, NodePath* path, String name,
                                  String value) override;
    // There are no self-parsing commands: sends nothing, answers null.
    BoardCommand* sendCommandAsync(BX3OperationType operation, NodePath* path, String name,
                                   String value,
                                   AsyncBoardCommand_CallbackType callbackType) override;

    void handleBx3Response(String& blockText, unsigned short signature) override;
    bool handleBx3PropertyNotification(NotificationType type, String& path, String& property,
                                       String& value, bool readOnly) override;

    // With update set, the path's current values are read and handed to
    // this listener.
    void subscribe(const std::string& path, SubscriptionListenerBase* listener, bool update);
    void unSubscribe(SubscriptionListenerBase* listener);
    void unSubscribe(const std::string& path, SubscriptionListenerBase* listener);
    // After a (re)connection: reads and re-opens every path still counted.
    void reSendSubscriptionAndUpdateSubcribers();

    // Synchronous GET of one property: true when the board answered at
    // all; out gets the first answer line as it came (a value or an error
    // line, escaped: read it with the parser).
    [[nodiscard]] bool readProperty(const char* node, const char* property, String* out);
    // Synchronous SET: true unless the link failed (an error line of the
    // board included); a non-null out gets the first answer line.
    [[nodiscard]] bool writeProperty(const char* node, const char* property, const char* value,
                                     String* out);
    // The value after the first "=" as a number in base; true when a digit
    // was read.
    [[nodiscard]] bool readPropertyValue(const char* node, const char* property, long* out,
                                         int base);
    // Synchronous CALL, like writeProperty.
    [[nodiscard]] bool callMethod(const char* node, const char* method, const char* arguments,
                                  String* out);
    using Bx3Node::callMethod;

    // Forgets every pending command (no callable runs) and every
    // subscription. Nobody may be waiting on a synchronous command.
    void cleanUp();
    // A new connection: the callback commands still waiting belong to the
    // old one and are dropped, so that a reused signature never runs the
    // wrong callable; then the subscriptions are re-sent.
    void onConncet();
    void onDisconnect();
    // The drop of onConncet alone, for an owner that re-sends later.
    void dropStaleCallbackCommands();

    // The next signature; after FFFF comes 0000.
    unsigned short takeSignature();
    Log* getLog() const { return log_; }
    ConnectableDevice* getConnectableDevice() const { return device_; }
    SubscriptionHandler* getSubscriptionHandler() const { return subscriptionHandler_.get(); }
    std::size_t getPendingCallbackCount() const;

private:
    bool isSubscriptionCommandSendRequired(const BoardCommand& command) const;
    void imitateSuccessfulSubscriptionCommandResult(BoardCommand& command);
    // Logs and writes the command line; error 10 when it cannot be written.
    [[nodiscard]] bool writeCommand(BoardCommand& command, TcpStream& stream);
    // The notification after its value has been unescaped once.
    bool dispatchPropertyNotification(NotificationType type, const String& path,
                                      const String& property, const String& value, bool readOnly);
    // A GET_PROPERTIES callback command handing each property of a
    // readable answer to each.
    template <typename Each>
    void readProperties(const std::string& path, Each each);
    void updateSubcriber(SubscriptionListenerBase* listener, const std::string& path);
    [[nodiscard]] bool synchronous(BX3OperationType operation, const char* node, const char* name,
                                   const char* value, String* out);
    // The board's link, when it is there and not closed; null else.
    std::shared_ptr<TcpStream> openLink() const;
    // sendCommandSync of a client's OPEN or CLOSE.
    BoardCommand* sendClientSubscription(BX3OperationType operation, NodePath* path,
                                         const String& name, const String& value);
    // sendCommandSync inside a request that may wait.
    BoardCommand* sendForWaitingRequest(RequestWait& waits, BX3OperationType operation,
                                        NodePath* path, const String& name, const String& value);
    // The request's wait ended without an answer: the command is dropped
    // from the table (the one under the signature only when it is command).
    void forgetCallbackCommand(unsigned short signature, const BoardCommand* command);

    // What a waiting request's deadline finds of the device: itself while
    // it lives, null once it is destroyed.
    struct Presence
    {
        std::mutex mutex;
        MountedDevice* device;
    };

    std::atomic<unsigned short> signatureCounter_{1};
    mutable RecursiveMutex deviceLock_;
    // The callers own these; the table only refers to them.
    std::map<unsigned short, BoardCommand*> syncTable_;
    std::map<unsigned short, std::unique_ptr<BoardCommand>> asyncTable_;
    ConnectableDevice* device_;  // not owned
    Log* log_;                   // not owned
    Log* trafficLog_;            // not owned
    std::unique_ptr<SubscriptionHandler> subscriptionHandler_;
    std::shared_ptr<Presence> presence_;
};
