/*
 * Assembles a simulated controller inside a sandbox directory and keeps its parts findable by
 * path. populateStandard drives the set-up: it makes the buses, attaches chip models with start
 * values and adds the single device nodes. A bus is kept in a map by node path and also registered
 * with deviceIo_, so a caller holding the bus object and code that opens the node reach the same
 * chips. The maps are shared state under mutex_, since a chassis can grow while in use.
 */
#include "sim/SimChassis.h"

#include "runtime/hw/LinuxSpiBus.h"
#include "sim/Emc2300Chip.h"
#include "sim/I2cDevNode.h"
#include "sim/IdentityRecordImage.h"
#include "sim/M21148Chip.h"
#include "sim/Marvell88E6176Chip.h"
#include "sim/Marvell88E6193XChip.h"
#include "sim/SmiNode.h"
#include "sim/SpidevNode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace sim {

namespace {

// Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole name comes
// back; "/dev/i2c-2" gives "i2c-2".
std::string baseName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// Tries the name as a full key first, then against the last path part of each key, where the first
// match in key order wins. The map keeps ownership, and callers hold mutex_ during the search.
template <typename Map>
typename Map::mapped_type::element_type* findIn(Map& map, const std::string& name)
{
    auto it = map.find(name);
    if (it != map.end()) {
        return it->second.get();
    }
    for (auto& entry : map) {
        if (baseName(entry.first) == name) {
            return entry.second.get();
        }
    }
    return nullptr;
}

// "<root>/sim", made when missing.
std::string simDirectory(const std::string& root)
{
    // mkdir makes one level, so the root itself must exist already. Its result is ignored because
    // finding the directory present is normal after the first call.
    std::string directory = root + "/sim";
    ::mkdir(directory.c_str(), 0755);
    return directory;
}

}  // namespace

// simDirectory runs while log_ is initialised, so "sim/" exists before clock_ looks for its offset
// file there. Members are initialised in the header's order, so faults_ and log_ must stay
// declared ahead of the objects that take references to them.
SimChassis::SimChassis(const std::string& root)
    : root_(root),
      log_(simDirectory(root) + "/transactions.log"),
      deviceIo_(faults_, log_),
      terminalIo_(faults_),
      clock_(root, log_),
      avOverIp_(log_)
{}

SimChassis::~SimChassis()
{
    // The stops run in the destructor body, while the members are still alive. Dropping relays_
    // would not be enough, since callers of addSerialLine and addHidGadget may still hold the
    // nodes.
    if (bootloader_) {
        bootloader_->stop();
    }
    for (const std::shared_ptr<RelayedDeviceNode>& relay : relays_) {
        relay->stop();
    }
}

// boardSlots_ has to be set before addSerialBootloader, which wires the boot lines and the
// bootloader into it. The frame decides the part number of a new record and what sits at the SPI
// and SMI nodes; the rest is common to both.
void SimChassis::populateStandard(Frame frame)
{
    SimI2cBus& chassisBus = addI2cBus("/dev/i2c-2");
    const std::shared_ptr<Eeprom24xxChip> identity =
        addEeprom(chassisBus, 0xA0, Eeprom24xx::type24xx512);
    // A new sandbox is a controller as it leaves the factory, with its
    // frame's part number.
    if (identity->isNew()) {
        IdentityRecordImage record = IdentityRecordImage::shipped();
        if (frame == Frame::fourSlot) {
            record.setPartNumber(IdentityRecordImage::kFourSlotPartNumber);
        }
        // An image from an earlier run is not loaded again, so a record changed there is kept.
        identity->load(0, record.bytes());
    }
    addMonitors(chassisBus);
    addPowerDrawers(chassisBus);
    // The bus and boardSlots_ share this one expander object, so the slots work with the same chip
    // that the I2C side addresses.
    auto expander = std::make_shared<Max7314Chip>();
    chassisBus.attach(Max7314Chip::kAddress7, expander);
    if (!boardSlots_) {
        boardSlots_ = std::make_unique<BoardSlots>(expander, log_);
        boardSlots_->setFlashRoot(simDirectory(root_) + "/flash");
    }
    addI2cBus("/dev/i2c-1").attach(Stmpe811Chip::kAddress7, std::make_shared<Stmpe811Chip>());
    if (frame == Frame::fourSlot) {
        addEmptySpiNodes();
        addFourSlotSwitches();
    } else {
        addCrosspointChips();
        addSwitches();
    }
    addSerialBootloader();
    addBeeper();
    addRtc();
    addSysfsFile("/sys/class/leds/live-v12/brightness");
    addSysfsFile("/sys/class/backlight/backlight/brightness");
    addSerialLine("/dev/ttymxc0");
    addHidGadget(HidGadgetNode::kPath);
}

void SimChassis::addSwitches()
{
    SimSmiBus& smi = addSmiBus("/dev/smi");
    auto switch6176 =
        std::make_shared<Marvell88E6176Chip>(Marvell88E6176Chip::kSmiAddress, faults_, log_);
    smi.attach(Marvell88E6176Chip::kSmiAddress, switch6176);
    // The controller module's PHY 1 (copper status, page 0 register 17) and
    // the trunk on port 5 at 1000 Mbit/s full duplex.
    switch6176->pokePhy(1, 0, 17, 0xAC00);
    // Port 5 is read first and bits 9 to 11 (0x0E00) are ORed in, so the other bits keep the
    // values the model gave them.
    uint16_t port5 = 0;
    switch6176->peekInternal(Marvell88E6176Chip::kPortBase + 5, 0, &port5);
    switch6176->pokeInternal(Marvell88E6176Chip::kPortBase + 5, 0,
                             static_cast<uint16_t>(port5 | 0x0E00));
    // The trunks between the switches at 10 Gbit/s full duplex: ports 0 and
    // 10 of the first 88E6193X, port 9 of the second.
    static constexpr uint16_t kTrunkUp = 0x0F00;
    for (uint8_t address :
         {Marvell88E6193XChip::kFirstSmiAddress, Marvell88E6193XChip::kSecondSmiAddress}) {
        auto chip = std::make_shared<Marvell88E6193XChip>(address, faults_, log_);
        smi.attach(address, chip);
        const bool first = address == Marvell88E6193XChip::kFirstSmiAddress;
        // The first chip gets ports 0 and 10, the second port 9. Both branches spell out a vector
        // because a conditional expression cannot yield a bare braced list.
        for (uint8_t port : first ? std::vector<uint8_t>{0, 10} : std::vector<uint8_t>{9}) {
            chip->pokeInternal(port, 0, kTrunkUp);
        }
    }
}

void SimChassis::addFourSlotSwitches()
{
    SimSmiBus& smi = addSmiBus("/dev/smi");
    // Copper status (page 0 register 17): link up, full duplex, resolved, at
    // 100 or 1000 Mbit/s.
    static constexpr uint16_t kUp100 = 0x6C00;
    // The two values differ in the top two bits alone: 01 for 100 Mbit/s in 0x6C00, 10 for 1000
    // Mbit/s in 0xAC00. The shared 0x2C00 holds the link, duplex and resolved bits.
    static constexpr uint16_t kUp1000 = 0xAC00;
    static constexpr uint8_t kCecuPhy = 0;
    static constexpr uint8_t kTrunkPhy = 4;
    for (uint8_t address :
         {Marvell88E6176Chip::kSmiAddress, Marvell88E6176Chip::kSecondSmiAddress}) {
        auto chip = std::make_shared<Marvell88E6176Chip>(address, faults_, log_);
        smi.attach(address, chip);
        if (address == Marvell88E6176Chip::kSmiAddress) {
            chip->pokePhy(kCecuPhy, 0, 17, kUp100);
        }
        chip->pokePhy(kTrunkPhy, 0, 17, kUp1000);
    }
}

// addSpiBus registers a node even when no chip is set, so these paths still exist in the four-slot
// frame. The GPIO device is made too, but without the level listener of addCrosspointChips.
void SimChassis::addEmptySpiNodes()
{
    for (const char* node : {"/dev/spidev3.0", "/dev/spidev3.1", "/dev/spidev3.2"}) {
        addSpiBus(node);
    }
    addFrameGpio();
}

void SimChassis::addCrosspointChips()
{
    // The motherboard's two M21148 chips; the third node carries their glitch
    // pulses. Both take page 3 over on a rising edge of the update line.
    std::vector<std::shared_ptr<M21148Chip>> chips;
    for (const char* node : {"/dev/spidev3.0", "/dev/spidev3.1"}) {
        SimSpiBus& bus = addSpiBus(node);
        if (!bus.getChip()) {
            bus.setChip(std::make_shared<M21148Chip>());
        }
        // The cast gives null when the bus holds another chip type; the listener below skips such
        // entries.
        chips.push_back(std::dynamic_pointer_cast<M21148Chip>(bus.getChip()));
    }
    addSpiBus("/dev/spidev3.2");
    // The lambda copies the vector, and its shared pointers keep the chips alive as long as the
    // listener exists. A low level or another line is ignored.
    addFrameGpio()->setLevelListener([chips](unsigned line, bool level) {
        if (line != FrameGpioNode::kXpSetLine || !level) {
            return;
        }
        for (const std::shared_ptr<M21148Chip>& chip : chips) {
            if (chip) {
                chip->takeOverConfig1();
            }
        }
    });
}

void SimChassis::addSerialBootloader()
{
    if (!bootloader_) {
        bootloader_ = std::make_unique<SerialBootloader>(simDirectory(root_) + "/ttymxc1", log_);
        // A failed start is logged and the object kept, so the rest of the chassis still comes up.
        if (!bootloader_->start()) {
            log_.append("bootloader cannot open its pseudo-terminal");
        }
    }
    // The matrix frame's boot lines are lines of the frame GPIO device.
    std::shared_ptr<FrameGpioNode> lines = addFrameGpio();
    // The callback reads the lines whenever it is called, not once here, so it reports the levels
    // of that moment. The captured pointer keeps the GPIO node alive.
    boardSlots_->setBootLines([lines] {
        BoardSlots::BootLines levels;
        levels.dfu = lines->level(FrameGpioNode::kDfuBootLine);
        levels.ethernet = lines->level(FrameGpioNode::kEthernetBootLine);
        return levels;
    });
    // The slots get a plain pointer. It stays valid for them because bootloader_ is declared
    // before boardSlots_ and is therefore destroyed after it.
    boardSlots_->setSerialBootloader(bootloader_.get());
}

// The values are poked into each model before it is attached, so the first read over the bus
// already finds them. What a register measures depends on the chip: 184 in register 0x20 is the 48
// V rail at kTray1Address7 but the 12 V rail at kTray2Address7.
void SimChassis::addMonitors(SimI2cBus& bus)
{
    // Register and reading of a chassis running normally.
    struct Reading
    {
        uint8_t reg;
        uint8_t value;
    };
    struct Monitor
    {
        uint8_t address7;
        std::vector<Reading> readings;
    };
    const Monitor monitors[] = {
        // 1.05 V, 1.2 V, 1.5 V, 3.3 V and 5 V rails of the motherboard.
        {Emc2300Chip::kHsmbAddress7, {{0x21, 90}, {0x20, 92}, {0x23, 58}, {0x22, 192}, {0x24, 80}}},
        // 35.7 degrees, 10.7 A at 12 V, 7.5 A at 48 V, a 48 V rail of 48.0 V,
        // DC-OK and power-good on both outputs.
        {Emc2300Chip::kTray1Address7,
         {{0x23, 96}, {0x24, 32}, {0x21, 64}, {0x20, 184}, {0x43, 0x0F}}},
        // The motherboard's 12 V rail.
        {Emc2300Chip::kTray2Address7, {{0x20, 184}}},
    };
    for (const Monitor& monitor : monitors) {
        auto chip = std::make_shared<Emc2300Chip>(monitor.address7, faults_);
        for (const Reading& reading : monitor.readings) {
            chip->poke(reading.reg, reading.value);
        }
        // 2000 RPM each.
        for (unsigned i = 0; i < Emc2300Chip::kTachometerCount; ++i) {
            chip->setTachometer(i, 5400);
        }
        bus.attach(monitor.address7, chip);
    }
}

// The drawers get separate image files because addEeprom builds the file name from the address:
// 0xA4 becomes 52 and 0xA6 becomes 53. Images that already exist keep their contents.
void SimChassis::addPowerDrawers(SimI2cBus& bus)
{
    const struct
    {
        uint8_t address8;
        const char* serial;
    } drawers[] = {{0xA4, "PDX1000001"}, {0xA6, "PDX1000002"}};
    for (const auto& drawer : drawers) {
        const std::shared_ptr<Eeprom24xxChip> eeprom =
            addEeprom(bus, drawer.address8, Eeprom24xx::type24xx512);
        if (eeprom->isNew()) {
            eeprom->load(0, IdentityRecordImage::powerDrawer(drawer.serial).bytes());
        }
    }
}

// Lookup and creation share one lock, so two threads asking for the same path get one node. A new
// line is started before it is registered, then entered in three places: deviceIo_ for opening,
// terminalIo_ for its settings and relays_ so that the destructor stops it.
std::shared_ptr<SerialLineNode> SimChassis::addSerialLine(const std::string& systemPath)
{
    // mutex_ is taken before the mutex inside deviceIo_; keeping that order avoids a deadlock.
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::shared_ptr<SerialLineNode> node = findNode<SerialLineNode>(systemPath);
    if (!node) {
        node = std::make_shared<SerialLineNode>(systemPath, log_);
        node->start(simDirectory(root_) + "/" + baseName(systemPath) + ".sock");
        deviceIo_.addNode(systemPath, node);
        terminalIo_.addLine(node);
        relays_.push_back(node);
    }
    return node;
}

std::shared_ptr<HidGadgetNode> SimChassis::addHidGadget(const std::string& systemPath)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::shared_ptr<HidGadgetNode> node = findNode<HidGadgetNode>(systemPath);
    if (!node) {
        node = std::make_shared<HidGadgetNode>(systemPath, log_);
        node->start(simDirectory(root_) + "/" + baseName(systemPath) + ".sock");
        deviceIo_.addNode(systemPath, node);
        relays_.push_back(node);
    }
    return node;
}

// The SPI and the bootloader set-up both call this and must get the same node, because the update
// line and the boot lines belong to one device.
std::shared_ptr<FrameGpioNode> SimChassis::addFrameGpio()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::shared_ptr<FrameGpioNode> node = findNode<FrameGpioNode>(FrameGpioNode::kPath);
    if (!node) {
        node = std::make_shared<FrameGpioNode>();
        deviceIo_.addNode(FrameGpioNode::kPath, node);
    }
    return node;
}

std::shared_ptr<BeeperNode> SimChassis::addBeeper()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::shared_ptr<BeeperNode> node = findNode<BeeperNode>(BeeperNode::kPath);
    if (!node) {
        node = std::make_shared<BeeperNode>(faults_, log_);
        deviceIo_.addNode(BeeperNode::kPath, node);
    }
    return node;
}

std::shared_ptr<RtcNode> SimChassis::addRtc()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::shared_ptr<RtcNode> node = findNode<RtcNode>(RtcNode::kPath);
    if (!node) {
        node = std::make_shared<RtcNode>(log_);
        deviceIo_.addNode(RtcNode::kPath, node);
    }
    return node;
}

// Backs a sysfs path with a real file: root "/tmp/box" and path "/sys/a/b" give
// "/tmp/box/sys/a/b". The path must begin with a slash, since the two strings are simply joined.
std::shared_ptr<SysfsFileNode> SimChassis::addSysfsFile(const std::string& systemPath)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::shared_ptr<SysfsFileNode> node = findNode<SysfsFileNode>(systemPath);
    if (!node) {
        const std::string file = root_ + systemPath;
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
        // An existing file is left alone, so a value from an earlier run survives; a new one
        // starts empty.
        if (::access(file.c_str(), F_OK) != 0) {
            ::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
        node = std::make_shared<SysfsFileNode>(systemPath, file, faults_, log_);
        deviceIo_.addNode(systemPath, node);
    }
    return node;
}

// operator[] makes an empty slot on first use, which is then filled. References to the bus,
// including the one in its I2cDevNode, stay valid as more buses are added, because the bus lives
// on the heap behind the unique_ptr.
SimI2cBus& SimChassis::addI2cBus(const std::string& nodePath)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::unique_ptr<SimI2cBus>& bus = i2c_[nodePath];
    if (!bus) {
        bus = std::make_unique<SimI2cBus>(nodePath, faults_, log_);
        deviceIo_.addNode(nodePath, std::make_shared<I2cDevNode>(*bus));
    }
    return *bus;
}

SimSpiBus& SimChassis::addSpiBus(const std::string& nodePath)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::unique_ptr<SimSpiBus>& bus = spi_[nodePath];
    if (!bus) {
        // The nodes of one controller share a lock, as on the device.
        std::shared_ptr<RecursiveMutex>& controller =
            spiControllers_[LinuxSpiBus::controllerOf(nodePath)];
        // The first node of a controller creates the lock; later ones find it in spiControllers_
        // and receive the same pointer.
        if (!controller) {
            controller = LinuxSpiBus::newControllerLock();
        }
        bus = std::make_unique<SimSpiBus>(nodePath, controller, faults_, log_);
        deviceIo_.addNode(nodePath, std::make_shared<SpidevNode>(*bus));
    }
    return *bus;
}

SimSmiBus& SimChassis::addSmiBus(const std::string& nodePath)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::unique_ptr<SimSmiBus>& bus = smi_[nodePath];
    if (!bus) {
        bus = std::make_unique<SimSmiBus>(nodePath, faults_, log_);
        deviceIo_.addNode(nodePath, std::make_shared<SmiNode>(*bus));
    }
    return *bus;
}

// Unlike a bus, a bank gets no device node. For a name already present pinCount is ignored and the
// bank keeps its first size.
SimGpioBank& SimChassis::addGpioBank(const std::string& name, uint8_t pinCount)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::unique_ptr<SimGpioBank>& bank = gpio_[name];
    if (!bank) {
        bank = std::make_unique<SimGpioBank>(name, pinCount, faults_, log_);
    }
    return *bank;
}

std::shared_ptr<Eeprom24xxChip> SimChassis::addEeprom(SimI2cBus& bus, uint8_t baseAddress8,
                                                      Eeprom24xx::EepromType_t type)
{
    const std::string image = root_ + "/sim/eeprom-" + bus.getName() + "-" +
                              TransactionLog::hex(baseAddress8 >> 1, 2) + ".bin";
    auto chip = std::make_shared<Eeprom24xxChip>(type, image);
    // One model is attached at each of its block addresses, so they all lead to the same contents.
    for (uint8_t address7 : chip->addresses(baseAddress8)) {
        bus.attach(address7, chip);
    }
    return chip;
}

// The pointer outlives the lock because buses stay in the map until the chassis is destroyed.
SimI2cBus* SimChassis::findI2cBus(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return findIn(i2c_, name);
}

SimSpiBus* SimChassis::findSpiBus(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return findIn(spi_, name);
}

SimSmiBus* SimChassis::findSmiBus(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return findIn(smi_, name);
}

// Null covers three cases: no SMI bus, no chip at the address, or a chip that is not a Marvell
// switch model. The shared pointer taken under the bus lock keeps the chip alive after the unlock.
std::shared_ptr<MarvellSwitchChip> SimChassis::findSwitch(uint8_t smiAddress)
{
    SimSmiBus* bus = findSmiBus("/dev/smi");
    if (bus == nullptr) {
        return nullptr;
    }
    bus->lock();  // the control socket may attach a chip meanwhile
    std::shared_ptr<SmiChip> chip = bus->chipAt(smiAddress);
    bus->unlock();
    return std::dynamic_pointer_cast<MarvellSwitchChip>(chip);
}

// Matches the exact name only, without the last-path-part search of the bus lookups.
SimGpioBank* SimChassis::findGpioBank(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    auto it = gpio_.find(name);
    return it == gpio_.end() ? nullptr : it->second.get();
}

}  // namespace sim
