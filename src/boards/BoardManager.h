#pragma once

#include "app/SystemDebugNode.h"
#include "boards/BoardDescriptor.h"
#include "boards/BoardServicesInterface.h"
#include "boards/BoardStateMachine.h"
#include "boards/BoardTimeSync.h"
#include "routing/LayerType.h"
#include "routing/PortType.h"
#include "runtime/Thread.h"

#include <pthread.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Board;
class BoardCommunication;
class CrosspointReloadInterface;
class EdidHandlerInterface;
class Gpio;
class GpioBus;
class IpV4Address;
class Log;
class M21148Crosspoint;
class Timer;
class TimerService;

namespace bxr {
class BoardSlotWatcherManager;
class ExtenderBoardFactoryInterface;
}  // namespace bxr

namespace bxr::blueriver {
class AvxPortManager;
}

// The owner of the boards, one per slot row, for the life of the process,
// and the thread "BoardManager" that runs every board's state action and
// the time sync every 100 ms. It starts the link reader with its own
// thread, and it is the facade through which boards and other subsystems
// reach the update engine, find a board by slot or address and read the
// slot counts.
//
// Only the board threads work in the control network: this thread enters
// its namespace as it starts (the link reader, started from it, inherits
// it) and the time sync's socket is made there; the caller of init stays
// in its network. A namespace that cannot be entered fails init.
//
// The board list and the counts are written by init on the main thread
// before any board thread runs, and only read afterwards.
class BoardManager : public Thread, public SystemDebugNode::BoardSwitchesInterface
{
public:
    static constexpr const char* kPackageFolder = "/var/ioBoardFirmwares";
    static constexpr unsigned int kLoopPeriodMs = 100;
    // Board emulation moves every board to the last octet plus 100.
    static constexpr unsigned int kEmulationOffset = 100;

    // Created on first use.
    static BoardManager* getInstance();
    // Stops and deletes the manager with its boards (the application's end;
    // a clean start for tests).
    static void destroyInstance();

    BoardManager();
    ~BoardManager() override;

    // Set before init, not owned. Null: the stand-ins.
    void setServices(BoardServicesInterface* services);
    BoardServicesInterface& getServices() const;
    // Not owned; until one is set a changed audio configuration is logged only.
    void setCrosspointReload(CrosspointReloadInterface* reload) { reload_.store(reload); }
    CrosspointReloadInterface* getCrosspointReload() const { return reload_.load(); }
    // The video crosspoint's chip driver, not owned, through which the
    // boards switch their slot's lanes; null (the 4-slot frame, or before
    // the crosspoints are up): no lane is switched.
    void setM21148Crosspoint(M21148Crosspoint* crosspoint) { crosspoint_.store(crosspoint); }
    M21148Crosspoint* getM21148Crosspoint() const { return crosspoint_.load(); }
    // Not owned; set by the composition root before the boards are
    // created (the 4-slot build sets it before init). Null until then.
    void setEdidHandler(EdidHandlerInterface* handler) { edidHandler_.store(handler); }
    EdidHandlerInterface* getEdidHandler() const { return edidHandler_.load(); }
    // Makes the extender output boards' objects; set before init, not
    // owned. Null (the default): none are made.
    void setExtenderBoardFactory(bxr::ExtenderBoardFactoryInterface* factory)
    {
        extenderFactory_ = factory;
    }
    // Drops every extender object (before the port manager goes).
    void releaseExtenderBoards();
    // For tests, set before init; null: the monotonic clock and the
    // process's timer service.
    void setClock(Timer* clock);
    Timer* getClock() const { return clock_; }
    void setTimerService(TimerService* service) { timerService_ = service; }
    TimerService* getTimerService() const;

    // The boards of a table of N rows. portManager is handed to the extender
    // slot watchers; controlNamespace is the "ctrlns" file (null: the
    // program's network); emulation moves every board address (+100). 0, or
    // -1 after a boot failure (logged).
    template <unsigned int N>
    [[nodiscard]] int init(std::shared_ptr<GpioBus> bus, std::shared_ptr<Gpio> serialBoot,
                           std::shared_ptr<Gpio> ethernetBoot, const BoardDescriptor (&rows)[N],
                           bxr::blueriver::AvxPortManager* portManager,
                           const char* controlNamespace, bool emulation)
    {
        return init(std::move(bus), std::move(serialBoot), std::move(ethernetBoot), rows, N,
                    portManager, controlNamespace, emulation);
    }
    [[nodiscard]] int init(std::shared_ptr<GpioBus> bus, std::shared_ptr<Gpio> serialBoot,
                           std::shared_ptr<Gpio> ethernetBoot, const BoardDescriptor* rows,
                           unsigned int count, bxr::blueriver::AvxPortManager* portManager,
                           const char* controlNamespace, bool emulation);

    // Every board in No power goes to Not present; on the caller's thread.
    void event_PowerEnabled();
    // Does nothing, and nothing calls it: power comes with event_PowerEnabled
    // and a board's insertion with its presence pin.
    void TEMPORARY_emulatePowerOnAndBoardInsertion() {}

    // Null when no board has it.
    Board* getBoard(unsigned char frameBoardIndex) const;
    Board* getBoard(const IpV4Address& address) const;
    const std::vector<std::unique_ptr<Board>>& getBoards() const { return boards_; }
    // Null before init.
    const bxr::BoardSlotWatcherManager* getSlotWatcherManager() const
    {
        return slotWatchers_.get();
    }
    uint8_t getInputSlotsCount() const { return inputSlots_; }
    uint8_t getOutputSlotsCount() const { return outputSlots_; }
    uint8_t getLowspeedSlotsCount() const { return lowSpeedSlots_; }
    std::multimap<BoardStateMachine::State, const Board*> getBoardsStateMap() const;
    unsigned int getNumberOfBoardsSeated() const;
    // While the link reader runs.
    bool isBoardCommunicationGood() const;
    // Whether the caller is this manager's thread.
    bool isCurrentThread() const;
    const char* getControlNamespace() const;

    // The part number of the board that carries a port, by layer and
    // direction; other layers are ignored, and read as "".
    void setBoardTypeOfPort(PortType type, unsigned short port, LayerType_t layer,
                            const char* text);
    std::string getBoardTypeOfPort(PortType type, unsigned short port, LayerType_t layer) const;

    // An audio board of another kind sits in the slot now: its input ports'
    // routes are set up again. Other layers: nothing.
    void hwConfigChanged(LayerType_t layer, unsigned short firstPort, unsigned short lastPort);

    void setAutoUpdateBoards(bool enabled) override { autoUpdateBoards_.store(enabled); }
    bool getAutoUpdateBoards() const { return autoUpdateBoards_.load(); }
    void setDoNotReviveBoards(bool disabled) override { doNotReviveBoards_.store(disabled); }
    bool getDoNotReviveBoards() const { return doNotReviveBoards_.load(); }

    // The update engine's answers; false (and the zero version) before init.
    ZarnVersion getSupportedPackageVersion() const;
    // True also before init: the update is refused there anyway.
    bool isUpdatePackageReadableFor(const Board* board) const;
    bool isBoardUnderUpdate(const Board* board) const;
    [[nodiscard]] bool firmwareUpdateBoard(Board* board, bool force, bool forceFwu);
    [[nodiscard]] bool cancelFirmwareUpdateBoard(Board* board);
    [[nodiscard]] bool reviveBoardFromFwp2Mode(Board* board);
    [[nodiscard]] bool reviveBoardFromDeadState(Board* board);
    // Queues an update of each named board, past its state machine; names
    // that match no board are skipped.
    void firmwareUpdateBoards(const std::vector<std::string>& boardNames);

    void addBoardToCommunicationQueue(Board* board);
    void removeBoardFromCommunicationQueue(Board* board);
    bool isBoardInCommunicationQueue(const Board* board) const;

    // The dotted address with 100 added to its last octet (modulo 256).
    static std::string calculateEmulatedBoardIP(const char* ip);

protected:
    void main() override;

private:
    void createBoards(const BoardDescriptor* rows, unsigned int count, bool emulation);
    static unsigned int mapIndex(PortType type, LayerType_t layer);

    // Guards the four port maps: board initialisation writes them, the
    // command processor reads them.
    mutable std::mutex portTypesMutex_;
    std::map<unsigned short, std::string> portTypes_[4];
    std::unique_ptr<BoardCommunication> communication_;
    std::string controlNamespace_;
    bool hasControlNamespace_ = false;
    BoardTimeSync timeSync_;
    Log* log_;
    std::shared_ptr<GpioBus> bus_;
    std::shared_ptr<Gpio> serialBoot_;
    std::shared_ptr<Gpio> ethernetBoot_;
    std::unique_ptr<FirmwareUpdateManagerInterface> updateManager_;
    std::atomic<bool> autoUpdateBoards_{false};
    std::atomic<bool> doNotReviveBoards_{false};
    uint8_t inputSlots_ = 0;
    uint8_t outputSlots_ = 0;
    uint8_t lowSpeedSlots_ = 0;
    bxr::blueriver::AvxPortManager* portManager_ = nullptr;
    bxr::ExtenderBoardFactoryInterface* extenderFactory_ = nullptr;
    BoardServicesInterface* services_;
    std::atomic<CrosspointReloadInterface*> reload_{nullptr};
    std::atomic<M21148Crosspoint*> crosspoint_{nullptr};
    std::atomic<EdidHandlerInterface*> edidHandler_{nullptr};
    Timer* clock_ = nullptr;
    TimerService* timerService_ = nullptr;
    // The rewritten addresses, which the boards' rows point at.
    std::deque<std::string> emulatedAddresses_;
    std::vector<std::unique_ptr<Board>> boards_;
    // Follows the output boards: it goes before them.
    std::unique_ptr<bxr::BoardSlotWatcherManager> slotWatchers_;
    // Refers to the boards and their nodes: it goes first.
    std::unique_ptr<FirmwareUpdateViewManagerInterface> updateViewManager_;
    bool initialised_ = false;
    // Who runs main(), for isCurrentThread.
    std::atomic<pthread_t> thread_{};
    std::atomic<bool> running_{false};
};
