#pragma once

#include "sim/BoardEmulator.h"
#include "sim/Max7314Chip.h"
#include "sim/McuFlash.h"
#include "sim/SerialBootloader.h"
#include "sim/TftpServer.h"
#include "sim/TransactionLog.h"

#include <functional>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// The board slots of the simulated frame. Seating a board raises its slot's
// presence pin on the frame's expander and starts an emulated board
// (BoardEmulator) at the slot's address in the control network; while the
// controller drives that pin low the board is held in reset (its server is
// stopped and its connections closed), and releasing the pin boots it
// again. Unseating lowers the pin and removes the board.
//
// A board samples the frame's two boot lines when its reset is let go: DFU
// high, it starts its serial bootloader on the shared serial port
// (SerialBootloader, over the board's McuFlash); Ethernet boot high, only
// its updater, in UPDATE MODE (UDP 50000, no BX3 server); neither, its
// application. A board marked dead stays silent at every boot until it
// boots into its serial bootloader; GO there starts its application. A
// board whose application is broken boots only its updater.
//
// Every line a seated board receives becomes "board <slot> rx <line>" in
// the transaction log.
//
// With a flash root, every seated board has a flash folder of its own
// (<root>/<slot>, empty at seating) that Debian's tftpd-hpa serves at the
// board's address in the control namespace: what the controller uploads
// lands there, and the board's updater erases and renames files in it.
//
// The time-sync datagrams the controller broadcasts to UDP 6123 of the
// control network become "timesync rx <bytes>" lines of the transaction log.
//
// The emulators' threads and the receiver's enter the control namespace;
// nothing of the host's network is used.
class BoardSlots
{
public:
    struct Slot
    {
        std::string name;     // "IB1"
        std::string address;  // where its board serves
        uint8_t pin;          // on the expander
        unsigned int number;  // within its kind, from 1
    };

    static constexpr unsigned short kTimeSyncPort = 6123;

    struct BootLines
    {
        bool dfu = false;
        bool ethernet = false;
    };
    using BootLineReader = std::function<BootLines()>;

    // Keeps the expander, which a test may take off its bus meanwhile.
    BoardSlots(std::shared_ptr<Max7314Chip> expander, TransactionLog& log);
    ~BoardSlots();
    BoardSlots(const BoardSlots&) = delete;
    BoardSlots& operator=(const BoardSlots&) = delete;

    // The frame's slots and the control network's namespace file (empty:
    // the program's own network); starts the time-sync receiver there.
    // Seated boards stay.
    void configure(std::vector<Slot> slots, const std::string& netnsPath);

    // "" on success, else the reason.
    std::string seat(const std::string& slot, const std::string& kind,
                     const BoardEmulator::Identity& identity = BoardEmulator::Identity());
    std::string unseat(const std::string& slot);
    // The board in the slot, null when none is seated.
    BoardEmulator* board(const std::string& slot);
    // The seated board's flash; null when none is seated.
    std::shared_ptr<McuFlash> flash(const std::string& slot);
    // A dead board stops at once; "" on success, else the reason.
    std::string setDead(const std::string& slot, bool dead);
    // A broken application image (BoardUpdater::breakApplication): the
    // board restarts at once into its updater (UPDATE MODE) and does so at
    // every boot, and asked for APPLICATION MODE, until a new image is
    // written (over TFTP or the serial bootloader) or the fault is cleared;
    // "" on success, else the reason.
    std::string setBroken(const std::string& slot, bool broken);

    // What the boards read at a reset release (none: both low), and the
    // serial port their bootloaders answer on (none: they have none). Set
    // before boards boot; the bootloader must outlive the slots' use.
    void setBootLines(BootLineReader reader);
    void setSerialBootloader(SerialBootloader* bootloader);

    // Where the boards' flash folders go (empty: no folders, no TFTP);
    // boards seated later get theirs.
    void setFlashRoot(const std::string& directory);
    // The seated board's folder; empty when none.
    std::string flashFolder(const std::string& slot);
    // The board's TFTP server serving, refusing writes, or gone; "" on
    // success, else the reason.
    std::string setTftpMode(const std::string& slot, TftpServer::Mode mode);
    // Flips the first byte of a stored file, as a broken flash would.
    std::string corruptFlashFile(const std::string& slot, const std::string& file);

private:
    struct Seated
    {
        Slot slot;
        std::unique_ptr<BoardEmulator> emulator;
        std::shared_ptr<McuFlash> flash;
        bool dead = false;
        // Last booted into its updater only.
        bool updaterOnly = false;
        std::string flashFolder;
        std::unique_ptr<TftpServer> tftp;
    };

    const Slot* findSlot(const std::string& name) const;
    void onHeld(uint16_t held);
    // Caller holds mutex_.
    void boot(Seated& seated);
    void halt(Seated& seated);
    void onGo(const std::string& slot);
    bool startReceiver();
    void stopReceiver();
    void receive(int fd, int wake);
    // Caller holds mutex_.
    void startFlashFolder(Seated& seated);

    std::shared_ptr<Max7314Chip> expander_;
    TransactionLog& log_;
    // Guards the slots, the seated boards and the last held set.
    std::mutex mutex_;
    std::vector<Slot> slots_;
    std::string netnsPath_;
    std::map<std::string, Seated> seated_;
    uint16_t held_ = 0;
    BootLineReader bootLines_;
    SerialBootloader* bootloader_ = nullptr;
    std::string flashRoot_;

    std::thread receiver_;
    int wake_ = -1;
};

}  // namespace sim
