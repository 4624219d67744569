#pragma once

#include "boards/BoardDescriptor.h"
#include "boards/BoardStateMachine.h"
#include "boards/ConnectableDevice.h"
#include "boards/MountedDevice.h"
#include "protocol/RequestWait.h"
#include "routing/IoSettingsDatabaseModel.h"
#include "routing/LayerType.h"
#include "routing/PortType.h"
#include "runtime/IpV4Address.h"
#include "runtime/Mutex.h"
#include "runtime/ObservableVariable.h"
#include "runtime/TimerService.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BoardManager;
class BoardNode;
class BoardPortStatusNodeInterface;
class BoardStream;
class CachedMountedNode;
class Gpio;
class GpioBus;
class Log;
class SystemNode;

// One slot of the chassis and the board that may sit in it, for the whole
// life of the process: the TCP connection to the board's BX3 server, the
// board's tree mounted as "MNT" under /SYS/<board>, the slot's state
// machine, the timer of the reset pulse and the listener of the remote
// nodes it follows. /HEALTH/<board> mirrors the board's health node, with
// the board node's Status and identity texts as symlinks.
//
// The slot's pin reads the board's presence as an input and holds the board
// in reset when driven low, by a reset pulse (50 ticks of 100 ms) or by the
// DEBUG node's hold. While the line is driven low a presence query keeps to
// the last level it read, so no query releases the board early.
//
// Threads: the board manager runs the state actions (connection steps, the
// end of a reset) under the machine's lock; the link reader hands over data
// and disconnections; the command processor resets, holds and updates the
// board through its nodes; the timer service ticks the pulse. The pin has
// its own lock, and so have the link's open and close, so that a
// disconnection on the reader never closes a connection opened after it.
class Board : public ConnectableDevice,
              public MountedDevice,
              public BoardStateMachine,
              public TimerService::CallbackInterface,
              public MountedDevice::SubscriptionListenerBase,
              public IoSettingsDatabaseModel::ReloadInterface
{
public:
    static constexpr unsigned short kBoardPort = 6107;
    static constexpr unsigned char kResetTicks = 50;
    static constexpr unsigned int kResetTickMs = 100;
    // How long one connection check waits for the connection attempt.
    static constexpr int kConnectWaitMs = 100;
    // getIpAddress keeps at most this many characters ("172.16.24.103:6107").
    static constexpr unsigned int kAddressTextLength = 18;

    // The SYS node may be null (the board node then hangs nowhere); the
    // namespace path may be null (the program's own network).
    Board(BoardDescriptor row, BoardManager* manager, GpioBus* bus,
          std::shared_ptr<Gpio> serialBoot, std::shared_ptr<Gpio> ethernetBoot,
          std::shared_ptr<SystemNode> system, const char* netnsPath);
    ~Board() override;

    // One pass of the current state's action, on the board manager thread;
    // the events asked by requests first.
    void stateHandler();
    // How long a request that asked for an event waits for the pass that
    // raises it; answered the same once it is over, and raised anyway.
    static constexpr std::chrono::seconds kAskedEventWait{1};
    // A reset asked by a client (CALL reset). Within a request it is raised
    // by the board manager's next pass while the request waits without its
    // processor: under the node's lock, the machine and what its actions
    // take (subscriptions, the nodes they reach) would come in the other
    // order. Anywhere else at once.
    // False when the reset line refused the pulse (logged); an event the
    // state does not take, or a wait that ends first, answers true.
    [[nodiscard]] bool askForReset();

    // The connection steps of the Connecting state.
    [[nodiscard]] bool initConnection() override;
    [[nodiscard]] bool openConnection() override;
    bool checkConnectionOpened() override;
    void handleBoardConnected() override;
    bool isLinkUp() override;
    // The link reader saw the stream end.
    void handleBoardDisconnected();

    bool isBoardPresent() override;
    void resetBoard() override;
    bool isResetDone() override;
    void finishResetProcess() override;
    void tick() override;
    // false holds the board in reset and enters Debug; true lets it go.
    // False when the pin refused: nothing changed, and the log says so.
    [[nodiscard]] bool debug_setReset(bool level);
    void signalNewState(unsigned char state) override;

    bool isUpdateInProgress() override;
    [[nodiscard]] bool fwUpgradeViaEthernet(bool force, bool forceFwu) override;
    [[nodiscard]] bool reviveBoardFromFwp2Mode() override;
    [[nodiscard]] bool reviveBoardFromDeadState() override;
    [[nodiscard]] bool cancelFirmwareUpdate() override;

    // Brings the daemon's picture of the board and its subscriptions up to
    // date: 0 ready, 1 the board did not answer its identity, 2 its firmware
    // needs an update, 3 it sits in a slot of another kind.
    [[nodiscard]] ErrorCode init() override;
    // Whether the product name read last fits the slot's kind; a name of
    // fewer than 2 characters passes. Logs the misfit: called once per
    // initialisation.
    bool checkCorrectSlot();
    // The same answer without a log line, for the health code's periodic
    // look (a misplaced board would otherwise log its error every pass).
    bool isInCorrectSlot();
    // Entry index of the board's list for the layer and port type; false
    // beyond the list and for any other layer or type.
    bool getPortValidity(LayerType_t layer, PortType type, unsigned short index) const;
    // "1" valid, "0" not, ";" skipped; any other character ends the list.
    static void parseValidityProperty(const String* text, std::vector<bool>* list);
    void switchOnXpLanes() override;
    void switchOffUnusedXpLanes() override;
    // A remote node the board follows changed: sink EDIDs of an output
    // board become dynamic EDIDs, port properties go to the port
    // configurators. On the link reader thread.
    void onPropertyChange(const std::string& path, const std::string& property,
                          const std::string& value, MountedDevice* device) override;
    // One stored port setting played back as a synchronous SET; a board
    // that does not take it is logged.
    void reloadProperty(const char* node, const char* property, const char* value) override;
    // Bound for the board's life; re-initialised with every connection.
    // The caller keeps the node alive as long as the board.
    void addPortStatusNode(BoardPortStatusNodeInterface* node);
    // Bound while somebody else holds it: the board never calls a node
    // that is gone, nor one whose destruction has begun.
    void addPortStatusNode(const std::weak_ptr<BoardPortStatusNodeInterface>& node);
    // Unbinds it, and every bound node that is gone.
    void removePortStatusNode(const BoardPortStatusNodeInterface* node);

    const char* getId() const override { return name_.c_str(); }
    // True exactly while Initializing: the board then sees every OPEN.
    bool areAllOpenCloseCommandsAllowed() override;
    Log* getLog() const override { return log_; }

    uint8_t getFrameBoardIndex() const { return frameBoardIndex_; }
    uint8_t getSlotNumber() const { return slotNumber_; }
    BoardType getBoardType() const { return boardType_; }
    const char* getNetworkNameSpace() const { return networkNamespace_; }
    const IpV4Address& getIpV4Address() const { return ipAddress_; }
    BoardManager* getBoardManager() const { return manager_; }
    std::shared_ptr<BoardNode> getBoardNode() const { return boardNode_; }
    CachedMountedNode* getHealthMirror() const { return healthMirror_.get(); }
    bxr::ObservableVariable<BoardStateMachine::State>& getBoardState() { return boardState_; }
    void getPartNumber(char* buffer, unsigned int length);
    std::string getUidProductPartNumber() const;
    // "address:port" of the board's stream.
    std::string getIpAddress() const;
    uint16_t getVideoBasePort() const { return videoBasePort_; }
    uint16_t getAudioBasePort() const { return audioBasePort_; }
    bool isConnectionOpen() const;
    // A developer's check of the link from the console: reads ProductName
    // and SerialNumber of the board's root, waiting for each, and asks for
    // its PartNumber without waiting; every answer line is printed. The
    // stream must outlive the board's answer (or the board's link); nothing
    // in the daemon calls it.
    bool testConnection();
    bool testConnection(std::ostream& out);

protected:
    bool isInUpdaterMode() override;
    bool isConnectingThread() override;
    bool getDoNotReviveBoards() override;
    void abortResetProcess() override;
    void closeConnection() override;

private:
    enum class SlotFit { Fits, WrongKind, NoSuchSlot };
    SlotFit slotFit();

    void setupNetwork(const char* ip, const char* netnsPath);
    void setupGpio(GpioBus* bus, unsigned char pin);
    // Output at the level; the caller holds pinMutex_.
    [[nodiscard]] ErrorCode driveResetLine(bool level);
    void logPinFailure(const ErrorCode& result, const char* wanted);
    void setupNodes(std::shared_ptr<SystemNode> system);
    // Out of the reader's queue and closed; the caller holds linkMutex_.
    void dropLinkLocked();
    void closeStreamLocked();
    // The four crosspoint ports of the slot, through the manager's chip
    // driver when it has one.
    void switchXpLanes(bool on);
    void subscribeToNecessaryNodes();
    void handleHealthNodeInit();
    void handleHealthNodeDeinit();
    // False when a read got no answer at all.
    [[nodiscard]] bool getUidProperties();
    void getValidityProperties();
    void updateBoardTypeOfPorts(const std::vector<bool>& list, PortType type, LayerType_t layer,
                                unsigned short basePort);
    [[nodiscard]] ErrorCode checkUpdateNeeded();
    void handleEdidOnInit();
    void handleDynamicEdidDuringInit(const char* path);
    // The value of one property, read without waiting; done gets "" and
    // false when the board answers an error or does not answer.
    template <typename Done>
    void readValueAsync(const std::string& path, const char* property, Done done);
    // A sink EDID of one of the board's outputs, as the board holds it.
    void storeDynamicEdid(const std::string& path, const std::string& data,
                          const std::string& displayId);
    // The main port of a board path when it is one of this board's ports
    // of the layer, else 0.
    unsigned short ownPort(LayerType_t layer, const std::string& path, MountedDevice* device) const;
    void reloadPortPropertiesOnBoardFromDatabase();
    void propagatePortConfigurations();
    void handlePortStatusNodesOnInit();
    void handlePortStatusNodesOnDisconnectOrRemove();
    // The bound nodes still alive, each held for the walk.
    std::vector<std::shared_ptr<BoardPortStatusNodeInterface>> getPortStatusNodes() const;
    // The plain value of one property: false without an answer; an error
    // answer gives an empty value.
    [[nodiscard]] bool readValue(const char* node, const char* property, std::string* value);
    std::string getProductName() const;

    // Whether the line is driven low; the caller holds pinMutex_.
    bool isLineHeldLocked() const;
    void raiseAskedEvents();
    // Raises the reset event: true when its pulse was refused by the line.
    bool raiseReset();

    std::string name_;
    // Written by init, read by the health code's slot check.
    mutable std::mutex identityMutex_;
    std::string productName_;
    std::string uidPartNumber_;
    // Filled by init, read by the port configurators.
    mutable std::mutex validityMutex_;
    std::vector<bool> videoInputs_;
    std::vector<bool> videoOutputs_;
    std::vector<bool> audioInputs_;
    std::vector<bool> audioOutputs_;
    const char* networkNamespace_;
    BoardType boardType_;
    uint8_t slotNumber_;
    uint8_t frameBoardIndex_;
    uint16_t videoBasePort_ = 0;
    uint16_t audioBasePort_ = 0;
    IpV4Address ipAddress_;
    std::shared_ptr<BoardStream> stream_;

    // Open and close of the link, and membership of the reader's queue.
    Mutex linkMutex_{LockPlace::boardLink};

    // The resets asked by requests, each with the step its request waits
    // for; taken by the board manager's pass.
    std::mutex askedMutex_;
    std::vector<std::shared_ptr<RequestWait::Step>> askedResets_;

    // The pin, the pulse and the last presence read.
    Mutex pinMutex_{LockPlace::boardPin};
    std::shared_ptr<Gpio> pin_;
    bool pulseActive_ = false;
    // Whether the last reset pulse could not drive the line low.
    std::atomic<bool> pulseRefused_{false};
    bool lastPresent_ = false;
    std::atomic<bool> resetDone_{false};
    uint8_t resetTicks_ = 0;
    std::atomic<bool> timerRegistered_{false};

    std::shared_ptr<Gpio> serialBoot_;
    std::shared_ptr<Gpio> ethernetBoot_;
    BoardManager* manager_;
    Log* log_;
    bool lanesSwitchedOff_ = false;
    // Added by the routing's threads, walked by the board's.
    mutable std::mutex portStatusMutex_;
    struct PortStatusEntry
    {
        BoardPortStatusNodeInterface* node;
        // Empty for a node bound by plain pointer.
        std::weak_ptr<BoardPortStatusNodeInterface> owner;
        bool shared;
    };
    std::vector<PortStatusEntry> portStatusNodes_;
    std::shared_ptr<SystemNode> system_;
    std::shared_ptr<BoardNode> boardNode_;
    std::shared_ptr<Bx3Node> health_;
    std::unique_ptr<CachedMountedNode> healthMirror_;
    bxr::ObservableVariable<BoardStateMachine::State> boardState_;
};
