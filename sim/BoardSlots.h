#pragma once

#include "sim/BoardEmulator.h"
#include "sim/Max7314Chip.h"
#include "sim/TransactionLog.h"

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
// Every line a seated board receives becomes "board <slot> rx <line>" in
// the transaction log.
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

private:
    struct Seated
    {
        Slot slot;
        std::unique_ptr<BoardEmulator> emulator;
    };

    const Slot* findSlot(const std::string& name) const;
    void onHeld(uint16_t held);
    bool startReceiver();
    void stopReceiver();
    void receive(int fd, int wake);

    std::shared_ptr<Max7314Chip> expander_;
    TransactionLog& log_;
    // Guards the slots, the seated boards and the last held set.
    std::mutex mutex_;
    std::vector<Slot> slots_;
    std::string netnsPath_;
    std::map<std::string, Seated> seated_;
    uint16_t held_ = 0;

    std::thread receiver_;
    int wake_ = -1;
};

}  // namespace sim
