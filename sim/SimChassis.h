#pragma once

#include "runtime/RecursiveMutex.h"
#include "runtime/hw/Eeprom24xx.h"
#include "sim/AvOverIpServer.h"
#include "sim/BeeperNode.h"
#include "sim/BoardSlots.h"
#include "sim/Eeprom24xxChip.h"
#include "sim/Faults.h"
#include "sim/FrameGpioNode.h"
#include "sim/HidGadgetNode.h"
#include "sim/MarvellSwitchChip.h"
#include "sim/Max7314Chip.h"
#include "sim/RtcNode.h"
#include "sim/SerialBootloader.h"
#include "sim/SerialLineNode.h"
#include "sim/SimClock.h"
#include "sim/SimDeviceIo.h"
#include "sim/SimGpioBank.h"
#include "sim/SimI2cBus.h"
#include "sim/SimSmiBus.h"
#include "sim/SimSpiBus.h"
#include "sim/SimTerminalIo.h"
#include "sim/Stmpe811Chip.h"
#include "sim/SysfsFileNode.h"
#include "sim/TransactionLog.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// The simulated chassis: its buses, pin banks and device nodes, one fault
// table and one transaction log, all kept in a laid-out sandbox (see Sandbox).
// Each bus is reachable both as the bus interface (for the platform) and as
// its device node (for code that opens the node itself).
//
// Later chip models join through the add and attach operations; the chassis
// owns everything it hands out, for as long as it lives.
class SimChassis
{
public:
    // The sandbox root holding "sim/" (the log, the control socket, EEPROM images).
    explicit SimChassis(const std::string& root);
    ~SimChassis();
    SimChassis(const SimChassis&) = delete;
    SimChassis& operator=(const SimChassis&) = delete;

    // Which frame the controller sits in: the 16-slot matrix or the
    // four-slot frame.
    enum class Frame { matrix, fourSlot };

    // The controller as it ships: "/dev/i2c-2" with its identity EEPROM at 0xA0
    // (type 512; a new image holds IdentityRecordImage::shipped()), the
    // hardware monitors of the motherboard (0x2E) and the power trays (0x2C,
    // 0x2D), two power drawers' EEPROMs at 0xA4 and 0xA6 (type 512; new
    // images hold IdentityRecordImage::powerDrawer) and the frame's MAX7314
    // at 0x20, "/dev/i2c-1" with the live
    // LED's STMPE811 at 0x41, "/dev/spidev3.0" and "/dev/spidev3.1" with the
    // M21148 crosspoint chips (M21148Chip) and "/dev/spidev3.2", "/dev/smi"
    // with the 88E6176 switch at 0x02 and the 88E6193X switches at 0x04 and
    // 0x08 (links up on the controller module's port and the trunks, down
    // everywhere else),
    // the frame GPIO device, the beeper, the LED and backlight files of sysfs
    // the serial line "/dev/ttymxc0" (outside end "<root>/sim/ttymxc0.sock")
    // and the USB HID gadget "/dev/hidg0" (host end "<root>/sim/hidg0.sock").
    // In the four-slot frame the shipped record carries the frame's own part
    // number (IdentityRecordImage::kFourSlotPartNumber), nothing is attached
    // at the SPI nodes, and
    // "/dev/smi" holds two 88E6176 switches, at 0x02 and 0x04 (links up on
    // the controller module's port, at 100 Mbit/s, and on the trunks).
    void populateStandard(Frame frame = Frame::matrix);

    // Adding a node path twice returns the existing bus.
    SimI2cBus& addI2cBus(const std::string& nodePath);
    SimSpiBus& addSpiBus(const std::string& nodePath);
    SimSmiBus& addSmiBus(const std::string& nodePath);
    SimGpioBank& addGpioBank(const std::string& name, uint8_t pinCount);
    // A file-backed EEPROM at its base address (8-bit form) and every block address.
    std::shared_ptr<Eeprom24xxChip> addEeprom(SimI2cBus& bus, uint8_t baseAddress8,
                                              Eeprom24xx::EepromType_t type);

    // Device-node models, by the system path the daemon opens; adding a path
    // twice returns the existing model.
    std::shared_ptr<FrameGpioNode> addFrameGpio();
    std::shared_ptr<BeeperNode> addBeeper();
    std::shared_ptr<RtcNode> addRtc();
    // Reached from outside at "<root>/sim/<node name>.sock"; its settings
    // are kept by terminalIo().
    std::shared_ptr<SerialLineNode> addSerialLine(const std::string& systemPath);
    // Reached from outside at "<root>/sim/<node name>.sock" (records).
    std::shared_ptr<HidGadgetNode> addHidGadget(const std::string& systemPath);
    // The sandbox file of the path is made when missing.
    std::shared_ptr<SysfsFileNode> addSysfsFile(const std::string& systemPath);
    template <typename Node>
    std::shared_ptr<Node> findNode(const std::string& systemPath)
    {
        return std::dynamic_pointer_cast<Node>(deviceIo_.findNode(systemPath));
    }
    // A chip model of that type at the 7-bit address of a bus, or null.
    template <typename Chip>
    std::shared_ptr<Chip> findChip(const std::string& bus, uint8_t address7)
    {
        SimI2cBus* found = findI2cBus(bus);
        return found != nullptr ? std::dynamic_pointer_cast<Chip>(found->chipAt(address7))
                                : nullptr;
    }

    // By node path ("/dev/i2c-2") or by name ("i2c-2"); null when absent.
    SimI2cBus* findI2cBus(const std::string& name);
    SimSpiBus* findSpiBus(const std::string& name);
    SimSmiBus* findSmiBus(const std::string& name);
    SimGpioBank* findGpioBank(const std::string& name);
    // A switch model at an SMI address of "/dev/smi", or null.
    std::shared_ptr<MarvellSwitchChip> findSwitch(uint8_t smiAddress);

    // The frame's board slots on the MAX7314 of "/dev/i2c-2"; null until
    // populateStandard.
    BoardSlots* boardSlots() { return boardSlots_.get(); }
    // "/dev/ttymxc1" with the bootloader of the board booted into it, at
    // "<root>/sim/ttymxc1"; null until populateStandard.
    SerialBootloader* serialBootloader() { return bootloader_.get(); }

    Faults& faults() { return faults_; }
    TransactionLog& log() { return log_; }
    SimDeviceIo& deviceIo() { return deviceIo_; }
    // To be installed (bxr::TerminalIo::install) wherever the chassis is the
    // platform, so the serial lines keep their settings.
    SimTerminalIo& terminalIo() { return terminalIo_; }
    // To be installed (bxr::SystemClock::install) likewise: setting the time
    // moves this clock, never the host's.
    SimClock& clock() { return clock_; }
    // The stand-in for the local AV-over-IP control server; it listens only
    // once started.
    AvOverIpServer& avOverIpServer() { return avOverIp_; }
    const std::string& getRoot() const { return root_; }

private:
    // The crosspoint chips on their SPI nodes, wired to the frame's update line.
    void addCrosspointChips();
    // The SPI nodes with nothing behind them, and the frame's lines.
    void addEmptySpiNodes();
    // "/dev/ttymxc1" and the boards' boot lines.
    void addSerialBootloader();
    // The three hardware monitors with the readings of a healthy chassis.
    void addMonitors(SimI2cBus& bus);
    // Two seated power drawers, each with its record (a new image).
    void addPowerDrawers(SimI2cBus& bus);
    // The three switches, with the links of a frame whose slots are empty.
    void addSwitches();
    // The four-slot frame's two 88E6176, likewise.
    void addFourSlotSwitches();

    std::string root_;
    Faults faults_;
    TransactionLog log_;
    SimDeviceIo deviceIo_;
    SimTerminalIo terminalIo_;
    SimClock clock_;
    AvOverIpServer avOverIp_;  // logs into log_
    // Stopped with the chassis: their relays log into log_.
    std::vector<std::shared_ptr<RelayedDeviceNode>> relays_;
    std::recursive_mutex mutex_;  // guards the maps
    std::map<std::string, std::unique_ptr<SimI2cBus>> i2c_;
    std::map<std::string, std::unique_ptr<SimSpiBus>> spi_;
    std::map<std::string, std::shared_ptr<RecursiveMutex>> spiControllers_;
    std::map<std::string, std::unique_ptr<SimSmiBus>> smi_;
    std::map<std::string, std::unique_ptr<SimGpioBank>> gpio_;
    // Stopped before the slots go: its GO starts a board.
    std::unique_ptr<SerialBootloader> bootloader_;
    // Before the buses go: it watches the expander.
    std::unique_ptr<BoardSlots> boardSlots_;
};

}  // namespace sim
