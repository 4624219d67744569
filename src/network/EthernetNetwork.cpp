/*
 * Drives the three Ethernet switches that carry audio between the boards as multicast streams. The
 * constructor builds the drivers on one SMI bus, and setup() configures ports, VLAN and static
 * multicast entries. Afterwards connect() and disconnect() only record the wanted connections and
 * queue port changes per stream; commit() turns the queue into address table loads, additions
 * before removals. What was loaded is remembered in storedEntries_, failed loads are kept for the
 * next commit, and the staged outputs that did not get their state are returned.
 */
#include "network/EthernetNetwork.h"

#include "boards/Board.h"
#include "boards/BoardManager.h"
#include "network/Marvell88E6193XSerdesPhy.h"
#include "network/Marvell88E6193XSwitchPort.h"
#include "network/Marvell88EE6176SwitchPort.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SetUpReport.h"
#include "runtime/hw/Platform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr const char* kTag = "EthernetNetwork";

// The frame's boards by index: 6 IB, 6 OB, then 4 LS.
constexpr unsigned char kFirstOutputBoard = 6;
constexpr unsigned char kFirstLowSpeedBoard = 12;
constexpr unsigned char kBoardCount = 16;
// Ports 1 to 24 lie on the high-speed boards, 6 boards with 4 ports each, for inputs and outputs
// alike. Numbers from 25 on belong to the LS boards.
constexpr unsigned kHighSpeedPorts = 24;
constexpr unsigned kPortsPerHighSpeedBoard = 4;
constexpr unsigned kPortsPerLowSpeedBoard = 16;
// Inputs of a DANTE LS board that share one stream; outputs of an AUX LS
// board served together.
constexpr unsigned kDanteInputsPerStream = 4;
constexpr unsigned kAuxOutputGroup = 8;
// An update's mask for a switch where the stream keeps no port.
constexpr uint16_t kNoPortLeft = 0xFFFF;

// Board kinds, as the MAC ID's bits 11:10 do not number them.
enum BoardKind { kInputBoard = 0, kOutputBoard = 1, kLowSpeedBoard = 2 };

// Everything from 12 upward counts as low-speed, also the markers above 15 in the port table. A
// caller that reads a board from that table has to compare it with kBoardCount first.
BoardKind kindOf(unsigned char board)
{
    if (board < kFirstOutputBoard) {
        return kInputBoard;
    }
    return board < kFirstLowSpeedBoard ? kOutputBoard : kLowSpeedBoard;
}

// Board index and port on that board, both counted from 0, while the audio port numbers count from
// 1.
struct BoardPort
{
    uint8_t board;
    uint8_t port;
};

// Input 5 gives board 1 port 0, input 24 gives board 5 port 3, input 25 gives board 12 port 0 and
// input 41 gives board 13 port 0. The input must be at least 1: the subtraction is unsigned and
// would wrap for 0, which stands for "not connected" elsewhere.
BoardPort inputLocation(unsigned input)
{
    if (input <= kHighSpeedPorts) {
        return {static_cast<uint8_t>((input - 1) / kPortsPerHighSpeedBoard),
                static_cast<uint8_t>((input - 1) % kPortsPerHighSpeedBoard)};
    }
    return {static_cast<uint8_t>(kFirstLowSpeedBoard +
                                 (input - kHighSpeedPorts - 1) / kPortsPerLowSpeedBoard),
            static_cast<uint8_t>((input - kHighSpeedPorts - 1) % kPortsPerLowSpeedBoard)};
}

// Outputs are numbered like inputs, but the first 24 sit on the output boards: output 5 is board 1
// + 6 = 7, port 0. An LS board carries both directions, so output 41 stays on board 13, just as
// input 41 does.
BoardPort outputLocation(unsigned output)
{
    BoardPort location = inputLocation(output);
    if (output <= kHighSpeedPorts) {
        location.board = static_cast<uint8_t>(location.board + kFirstOutputBoard);
    }
    return location;
}

// The output indexes (output - 1) of one board.
void outputsOf(unsigned char board, unsigned* first, unsigned* last)
{
    // Board 7 gives indexes 4 to 7 and board 13 gives 40 to 55. Every board that is not an output
    // board takes the low-speed formula, so the caller must rule out input boards beforehand.
    if (kindOf(board) == kOutputBoard) {
        *first = (board - kFirstOutputBoard) * kPortsPerHighSpeedBoard;
        *last = *first + kPortsPerHighSpeedBoard - 1;
    } else {
        *first = kHighSpeedPorts + (board - kFirstLowSpeedBoard) * kPortsPerLowSpeedBoard;
        *last = *first + kPortsPerLowSpeedBoard - 1;
    }
}

bool isAudioPort(unsigned port)
{
    return port >= 1 && port <= EthernetNetwork::kAudioPortCount;
}

std::string boardPartNumber(unsigned char board)
{
    Board* found = BoardManager::getInstance()->getBoard(board);
    // An empty slot yields an empty part number, which lowSpeedKind() then sorts under "other"
    // unless it equals one of the known numbers.
    if (found == nullptr) {
        return std::string();
    }
    char text[EthernetNetwork::kPartNumberLength + 1] = {};
    found->getPartNumber(text, sizeof(text));
    return text;
}

void printLine(const char* text)
{
    printf("%s\n", text);
    // Flushed at once so that the line shows up even when stdout is buffered, as it is when
    // redirected to a pipe or file.
    fflush(stdout);
}

}  // namespace

const SmiIndirectAccessor::Settings EthernetNetwork::smiSwitchAccessorSettings[kSwitchCount] = {
    {0x02, 0, 1, 20}, {0x04, 0, 1, 20}, {0x08, 0, 1, 20}};
const SmiIndirectAccessor::Settings EthernetNetwork::smiPhyAccessorSettings[kSwitchCount - 1] = {
    {0x04, 0x18, 0x19, 20}, {0x08, 0x18, 0x19, 20}};
const SmiIndirectAccessorC45::Settings
    EthernetNetwork::smiSerdesAccessorSettings[kSwitchCount - 1] = {{0x04, 4, 0x18, 0x19, 20},
                                                                    {0x08, 4, 0x18, 0x19, 20}};

// Switch 0: UP1, CECU, LS2, LS4, LS1, TRUNK1. Switch 1: TRUNK2, IB1, OB6,
// OB4, OB2, IB6, IB4, IB2, -, -, TRUNK3. Switch 2: LOOP1, OB5, OB3, OB1,
// IB5, IB3, LS3, UP3, UP2, TRUNK4, LOOP2.
const unsigned char EthernetNetwork::switchPortBoardMapping[kSwitchCount * kPortsPerSwitch] = {
    254, 254, 13, 15, 12, 253, 255, 255, 255, 255, 255,  //
    253, 0,   11, 9,  7,  5,   3,   1,   255, 255, 253,  //
    255, 10,  8,  6,  4,  2,   14,  254, 254, 253, 255,
};

EthernetNetwork::EthernetNetwork(bool isolateUplinkPorts)
    : EthernetNetwork(isolateUplinkPorts, bxr::Platform::get().smiBus(kSmiDevice))
{}

EthernetNetwork::EthernetNetwork(bool isolateUplinkPorts, SmiInterface* bus)
    : isolateUplinkPorts_(isolateUplinkPorts),
      smiBus_(bus),
      partNumberReader_(boardPartNumber),
      log_(CpuLog::getLog())
{
    // Switch 0 is of another type than the other two, which therefore live at index - 1 in the
    // arrays of PHY accessors, SerDes accessors and drivers. The drivers get raw pointers to
    // accessors that this object owns.
    for (unsigned index = 0; index < kSwitchCount; ++index) {
        switchAccessors_[index] =
            std::make_unique<SmiIndirectAccessor>(smiBus_, &smiSwitchAccessorSettings[index]);
        if (index == 0) {
            switch6176_ = std::make_unique<Marvell88EE6176>(switchAccessors_[0].get());
            continue;
        }
        // Straight on the bus: the PHY pair answers at the switch's own address.
        const unsigned second = index - 1;
        phyAccessors_[second] =
            std::make_unique<SmiIndirectAccessor>(smiBus_, &smiPhyAccessorSettings[second]);
        serdesAccessors_[second] =
            std::make_unique<SmiIndirectAccessorC45>(smiBus_, &smiSerdesAccessorSettings[second]);
        switches6193X_[second] = std::make_unique<Marvell88E6193X>(switchAccessors_[index].get(),
                                                                   phyAccessors_[second].get(),
                                                                   serdesAccessors_[second].get());
    }
}

EthernetNetwork::~EthernetNetwork() = default;

Marvell88E6193X* EthernetNetwork::getSwitch6193X(unsigned switchIndex)
{
    // Index 1 and 2 map to elements 0 and 1. Switch 0 has a different driver class, so it gives
    // null here, as does an index out of range.
    return switchIndex >= 1 && switchIndex < kSwitchCount ? switches6193X_[switchIndex - 1].get()
                                                          : nullptr;
}

EthernetNetwork::EthernetPort EthernetNetwork::findEthernetPort(unsigned char board)
{
    // The table has one row of eleven ports per switch, so the flat index splits into both
    // numbers: board 7 stands at index 15, which is switch 1 port 4. Each board from 0 to 15
    // occurs once, hence the first hit is the only one. Callers recognise a miss by a switch index
    // of kSwitchCount or more.
    for (unsigned index = 0; index < kSwitchCount * kPortsPerSwitch; ++index) {
        if (switchPortBoardMapping[index] == board) {
            return {board, static_cast<unsigned char>(index / kPortsPerSwitch),
                    static_cast<unsigned char>(index % kPortsPerSwitch)};
        }
    }
    return {board, kNotFound, kNotFound};
}

uint16_t EthernetNetwork::fixedPorts(unsigned switchIndex)
{
    uint16_t ports = 0;
    for (unsigned port = 0; port < kPortsPerSwitch; ++port) {
        // Trunks join the switches, so every audio entry must include them, whichever boards it
        // serves. On switch 1 they are ports 0 and 10, which gives 0x401.
        if (switchPortBoardMapping[switchIndex * kPortsPerSwitch + port] == kTrunkPort) {
            ports = static_cast<uint16_t>(ports | 1u << port);
        }
    }
    return ports;
}

// ---- Set-up

template <typename Switch, typename Entry>
void EthernetNetwork::loadStaticMulticasts(Switch* driver, Entry entry, uint16_t portVector,
                                           SetUpReport& report)
{
    // The entry is a by-value copy used for both addresses, so the port vector is set once and
    // only the MAC changes between the loads. Being a template, the function serves both drivers
    // through the common setMac(uint64_t) of the wrappers below.
    entry.portVector = portVector;
    for (uint64_t mac : {kRemoteIpMulticast, kMdnsMulticast}) {
        entry.setMac(mac);
        report.check(driver->atuLoadEntry(&entry), "static multicast entry");
    }
}

namespace {

// The two drivers take the address in their own layouts.
struct Atu6176 : Marvell88EE6176::AtuEntry
{
    void setMac(uint64_t address)
    {
        uint8_t octets[6] = {};
        for (unsigned i = 0; i < 6; ++i) {
            // The most significant octet goes first: 0x01005E000840 becomes 01 00 5E 00 08 40.
            octets[i] = static_cast<uint8_t>(address >> (8 * (5 - i)));
        }
        // The base class has to be named, because the setMac declared here hides the one that
        // takes octets.
        Marvell88EE6176::AtuEntry::setMac(octets);
    }
};

struct Atu6193X : Marvell88E6193X::AtuEntry
{
    void setMac(uint64_t address) { mac = address; }
};

}  // namespace

// Sets the switches up one after the other. Within each, the VLAN, flooding and static multicast
// entries come before the loop that puts ports into forwarding. A failed step goes to the report
// and does not end the sequence, so one faulty port does not keep the rest from being configured.
void EthernetNetwork::setup()
{
    setupSwitch0x02();
    setupSwitch0x04();
    setupSwitch0x08();
}

void EthernetNetwork::setupSwitch0x02()
{
    constexpr uint8_t kCopperPhys = 5;
    constexpr uint8_t kCecuPhy = 1;
    constexpr uint8_t kPort5 = 5;
    constexpr uint8_t kSerDes = 6;
    constexpr uint8_t kUsedPorts = 6;
    Marvell88EE6176* driver = switch6176_.get();
    SetUpReport report(log_, kTag, "Switch 0x02");
    for (uint8_t phy = 0; phy < kCopperPhys; ++phy) {
        report.check(driver->getPhy(phy)->setPowerDown(false), "PHY power-up");
    }
    printLine("Setting phy1 to autoneg disabled...");
    // The CECU link runs at a fixed 100 Mbit/s without autonegotiation. A failure is printed as
    // well as reported, and set-up goes on.
    if (!report.check(driver->getPhy(kCecuPhy)->setPhyMode(false, true, 100),
                      "CECU PHY at 100 Mbit/s")) {
        printLine("Failed to set CECU port fixed 100Mbps");
    }
    report.check(driver->getSwitchPort(kPort5)->setPhyDetect(false), "port 5 PHY detection");
    report.check(driver->getPhy(kSerDes)->setPowerDown(false), "SerDes power-up");

    Marvell88EE6176::VtuEntry vlan;
    vlan.vid = kFabricVlan;
    vlan.valid = true;
    // Port 0 is uplink UP1. With isolation it is no member of the fabric VLAN; otherwise it is
    // one, and its frames leave with their tagging unchanged.
    vlan.memberTag[0] =
        isolateUplinkPorts_ ? Marvell88EE6176::notMember : Marvell88EE6176::unmodified;
    report.check(driver->vtuLoadEntry(&vlan), "VLAN 100");
    for (uint8_t port = 0; port < kUsedPorts; ++port) {
        // On the ports that are not trunks, multicast without an address entry is not flooded, so
        // a stream leaves there only if an entry lists the port. Trunks are passed over and keep
        // their flooding setting.
        if (switchPortBoardMapping[port] != kTrunkPort) {
            report.check(driver->getSwitchPort(port)->setEgressFloods(
                             Marvell88EE6176SwitchPort::floodNoUnknownMulticast),
                         "egress floods");
        }
    }
    // 0x3F has bits 0 to 5 set, the six ports in use on this switch.
    loadStaticMulticasts(driver, Atu6176(), 0x3F, report);
    report.check(driver->setFloodBroadcast(true), "broadcast flooding");
    for (uint8_t port = 0; port < kUsedPorts; ++port) {
        Marvell88EE6176SwitchPort* switchPort = driver->getSwitchPort(port);
        report.check(
            switchPort->setSchedulingMode(Marvell88EE6176SwitchPort::schedulingStrictPriority),
            "port scheduling");
        report.check(
            switchPort->set8021QMode(Marvell88EE6176SwitchPort::ieee8021QFallback, false, false),
            "802.1Q mode");
        report.check(driver->setPortState(port, Marvell88EE6176::forwarding), "forwarding");
    }
}

namespace {

// Scheduling mode 7 of queue control pointer 0.
const auto kSchedule6193X = static_cast<Marvell88E6193XSwitchPort::PortScheduleMode>(7);

// Common to the ports in use on both switches of this type. Forwarding is requested last, after
// scheduling and 802.1Q mode.
void configurePort6193X(Marvell88E6193XSwitchPort* port, SetUpReport& report)
{
    report.check(port->setPortSchedule(kSchedule6193X), "port scheduling");
    report.check(port->set8021QMode(Marvell88E6193XSwitchPort::ieee8021QFallback, false, false),
                 "802.1Q mode");
    report.check(port->setPortState(Marvell88E6193XSwitchPort::portForwarding), "forwarding");
}

}  // namespace

void EthernetNetwork::setupSwitch0x04()
{
    constexpr uint8_t kUnusedLane = 9;
    Marvell88E6193X* driver = switches6193X_[0].get();
    SetUpReport report(log_, kTag, "Switch 0x04");
    for (uint8_t port = 0; port < kPortsPerSwitch; ++port) {
        // Port 9 has nothing attached according to the port table; it is neither powered up here
        // nor put into forwarding below.
        if (port != kUnusedLane) {
            report.check(driver->getPhy(port)->setPowerDown(false), "PHY power-up");
        }
    }
    report.check(driver->getSerdesPhy(0)->setWorkaround(), "SerDes 0 workaround");
    Marvell88E6193X::VtuEntry vlan;
    vlan.vid = kFabricVlan;
    report.check(driver->vtuLoadEntry(&vlan), "VLAN 100");
    for (uint8_t port = 0; port < kPortsPerSwitch; ++port) {
        // The offset selects the second row of the table, which belongs to this switch.
        if (switchPortBoardMapping[kPortsPerSwitch + port] != kTrunkPort) {
            report.check(driver->getSwitchPort(port)->setEgressFloods(
                             Marvell88E6193XSwitchPort::floodNoUnknownMulticast),
                         "egress floods");
        }
    }
    // 0x4FF is ports 0 to 7 and port 10. Ports 8 and 9 have no board or trunk and are left out.
    loadStaticMulticasts(driver, Atu6193X(), 0x4FF, report);
    report.check(driver->setFloodBC(true), "broadcast flooding");
    for (uint8_t port = 0; port < kPortsPerSwitch; ++port) {
        if (port != kUnusedLane) {
            configurePort6193X(driver->getSwitchPort(port), report);
        }
    }
}

void EthernetNetwork::setupSwitch0x08()
{
    constexpr uint8_t kFirstUsed = 1;
    constexpr uint8_t kLastUsed = 9;
    constexpr uint8_t kUplinks[] = {7, 8};
    Marvell88E6193X* driver = switches6193X_[1].get();
    SetUpReport report(log_, kTag, "Switch 0x08");
    for (uint8_t port = kFirstUsed; port <= kLastUsed; ++port) {
        report.check(driver->getPhy(port)->setPowerDown(false), "PHY power-up");
    }
    Marvell88E6193X::VtuEntry vlan;
    vlan.vid = kFabricVlan;
    for (uint8_t uplink : kUplinks) {
        // Ports 7 and 8 are the uplinks UP3 and UP2. Isolation takes both out of the fabric VLAN,
        // as it does with port 0 on switch 0; the other ports keep the membership that a new entry
        // starts with.
        vlan.memberTag[uplink] =
            isolateUplinkPorts_ ? Marvell88E6193X::notMember : Marvell88E6193X::unmodified;
    }
    report.check(driver->vtuLoadEntry(&vlan), "VLAN 100");
    for (uint8_t port = 0; port < kPortsPerSwitch; ++port) {
        if (switchPortBoardMapping[2 * kPortsPerSwitch + port] != kTrunkPort) {
            report.check(driver->getSwitchPort(port)->setEgressFloods(
                             Marvell88E6193XSwitchPort::floodNoUnknownMulticast),
                         "egress floods");
        }
    }
    // 0x3FE is ports 1 to 9, the same range that is powered up above and configured below. Ports 0
    // and 10, the loop ports, stay out.
    loadStaticMulticasts(driver, Atu6193X(), 0x3FE, report);
    report.check(driver->setFloodBC(true), "broadcast flooding");
    for (uint8_t port = kFirstUsed; port <= kLastUsed; ++port) {
        configurePort6193X(driver->getSwitchPort(port), report);
    }
}

// ---- Audio routing

uint16_t EthernetNetwork::generateMACIdentifier(uint8_t board, uint8_t streamId)
{
    // The base puts the kind of board in bits 11:10, the index within the kind in the bits from 6
    // up, and leaves the low six bits to the stream. Input boards start at 32, output boards at 16
    // and LS boards at 48. Board 0 with stream 3 gives 32 * 64 + 3 = 0x803, and board 13 with
    // stream 2 gives 49 * 64 + 2 = 0xC42. Stream IDs must stay below 64 or they would run into the
    // board number.
    unsigned base = board + 36u;
    if (board < kFirstOutputBoard) {
        base = board + 32u;
    } else if (board < kFirstLowSpeedBoard) {
        base = board + 10u;
    }
    return static_cast<uint16_t>(base * 64u + streamId);
}

uint64_t EthernetNetwork::generateMulticastAddress(uint16_t macId)
{
    // 01:00:5E is the Ethernet prefix for IPv4 multicast. The identifier fills only the lower two
    // octets, so 0xC42 gives 01:00:5E:00:0C:42.
    return 0x01005E000000ull | macId;
}

EthernetNetwork::LowSpeedKind EthernetNetwork::lowSpeedKind(unsigned char board) const
{
    // The part number is asked for on every call and not remembered here. Without a reader it is
    // empty, like that of an empty slot.
    const std::string part = partNumberReader_ ? partNumberReader_(board) : std::string();
    if (part == kAuxLsPartNumber) {
        return LowSpeedKind::aux;
    }
    return part == kDanteLsPartNumber ? LowSpeedKind::dante : LowSpeedKind::other;
}

void EthernetNetwork::debug(const char* format, ...) const
{
    // The longest line, with every number at its widest, is under 100.
    char line[160];
    va_list args;
    va_start(args, format);
    // A longer text is cut to the buffer and stays terminated. It is then logged through "%s", so
    // a percent sign in the finished line is not taken as a format again.
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    log_->log(Log::Debug, kTag, 0, "%s", line);
}

void EthernetNetwork::logMasks(const char* what, const std::vector<MACEntry>& entries) const
{
    for (const MACEntry& entry : entries) {
        for (unsigned s = 0; s < kSwitchCount; ++s) {
            // A zero mask means that nothing is requested for that switch, so it produces no line.
            if (entry.portMask[s] != 0) {
                debug("Audio XP: %s MAC ID: 0x%x switch: %u port mask: 0x%x", what, entry.macId, s,
                      entry.portMask[s]);
            }
        }
    }
}

void EthernetNetwork::connect(unsigned int input, unsigned int output)
{
    debug("Audio XP: --> connect input port %u to output port %u", input, output);
    XPCommitDataStruct data;
    data.newInput = static_cast<uint16_t>(input);
    data.output = static_cast<uint16_t>(output);
    // The range checks must come first: analyzeConnect() uses output - 1 as an array index and
    // computes with input - 1. Its own false means that the output already has this input; then
    // nothing is staged.
    if (!isAudioPort(input) || !isAudioPort(output) || !analyzeConnect(&data)) {
        debug("Audio XP: <-- unfinished connect input port %u to output port %u", input, output);
        return;
    }
    // Recorded only after the analysis, which needs the old connection of this output to decide
    // whether its stream can be withdrawn. From here on, further calls in the same batch see the
    // new state, although no switch has been written yet.
    outputConnections_[output - 1] = {data.newInput, data.newMacId};
    staged_.set(output - 1);
    prepareConnect(&data);
    debug("Audio XP: <-- connect input port %u to output port %u", input, output);
}

void EthernetNetwork::locateCurrentConnection(XPCommitDataStruct* data) const
{
    const OutputConnection& current = outputConnections_[data->output - 1];
    data->currentInput = current.input;
    data->currentMacId = current.macId;
    // Input 0 stands for an unconnected output. It has no board, and inputLocation() must not be
    // called with it.
    if (data->currentInput != 0) {
        const BoardPort location = inputLocation(data->currentInput);
        data->currentInputBoard = location.board;
        data->currentInputBoardPort = location.port;
    }
    const BoardPort output = outputLocation(data->output);
    data->outputBoard = output.board;
    data->outputBoardPort = output.port;
}

bool EthernetNetwork::analyzeConnect(XPCommitDataStruct* data)
{
    const BoardPort newInput = inputLocation(data->newInput);
    data->newInputBoard = newInput.board;
    data->newInputBoardPort = newInput.port;
    locateCurrentConnection(data);
    if (data->currentInput == data->newInput) {
        debug("Audio XP: the same connection already exists!");
        return false;
    }
    debug("Audio XP: output port is located on board %u port %u", data->outputBoard,
          data->outputBoardPort);
    if (data->currentInput != 0) {
        debug("Audio XP: current input port %u MAC ID 0x%x is connected to the output",
              data->currentInput, data->currentMacId);
    }
    // The stream ID tells the streams of one board apart. HS and AUX inputs each have a stream of
    // their own, so the port number serves as ID; DANTE inputs share one in groups of four.
    data->streamId = 0;
    switch (kindOf(data->newInputBoard)) {
        case kInputBoard:
            debug("Audio XP: new input port is located on a HS board");
            data->streamId = data->newInputBoardPort;
            break;
        case kLowSpeedBoard:
            switch (lowSpeedKind(data->newInputBoard)) {
                case LowSpeedKind::aux:
                    debug("Audio XP: new input port is located on an AUX LS board");
                    data->streamId = data->newInputBoardPort;
                    break;
                case LowSpeedKind::dante:
                    debug("Audio XP: new input port is located on a DANTE LS board");
                    // Ports 0 to 3 give stream 0 and ports 4 to 7 give stream 1. Input 30 is board
                    // 12 port 5, hence stream 1 and MAC ID 0xC01, the same as inputs 29, 31 and
                    // 32.
                    data->streamId =
                        static_cast<uint8_t>(data->newInputBoardPort / kDanteInputsPerStream);
                    break;
                case LowSpeedKind::other:
                    debug("Audio XP: type of the new input port is unknown, use fall-back values");
                    data->streamId = data->newInputBoardPort;
                    break;
            }
            break;
        // Not reached for an input: inputLocation() yields boards 0 to 5 or from 12 up.
        case kOutputBoard:
            break;
    }
    isSwitchUpdateNeeded(data);
    data->newMacId = generateMACIdentifier(data->newInputBoard, data->streamId);
    debug("Audio XP: new stream ID: %u MAC ID: 0x%x switch update needed: %d", data->streamId,
          data->newMacId, data->switchUpdateNeeded ? 1 : 0);
    return true;
}

void EthernetNetwork::disconnect(unsigned int, unsigned int output)
{
    debug("Audio XP: --> disconnect from output port %u", output);
    XPCommitDataStruct data;
    data.output = static_cast<uint16_t>(output);
    // The input argument is ignored; whatever the output is connected to now is what gets
    // disconnected. An output without a connection ends here and is not staged.
    if (!isAudioPort(output) || !analyzeDisconnect(&data)) {
        debug("Audio XP: <-- unfinished disconnect from output port %u", output);
        return;
    }
    // Cleared only after the analysis has copied the old input and MAC ID into data; the removal
    // below works from that copy.
    outputConnections_[output - 1] = {};
    staged_.set(output - 1);
    prepareDisconnect(&data);
    debug("Audio XP: <-- disconnect from output port %u", output);
}

bool EthernetNetwork::analyzeDisconnect(XPCommitDataStruct* data)
{
    locateCurrentConnection(data);
    debug("Audio XP: output port is located on board %u port %u", data->outputBoard,
          data->outputBoardPort);
    if (data->currentInput == 0) {
        debug("Audio XP: no connection to disconnect!");
        return false;
    }
    debug("Audio XP: current input port %u MAC ID 0x%x is connected to the output",
          data->currentInput, data->currentMacId);
    isSwitchUpdateNeeded(data);
    debug("Audio XP: switch update needed: %d", data->switchUpdateNeeded ? 1 : 0);
    return true;
}

// Decides whether the output's old stream must be taken off its board's switch port. That is so
// when no other output in the same group still receives an input of that stream, and the new input
// does not belong to it either. It reads outputConnections_ as it was before the change, so
// callers run it before they record the new connection.
void EthernetNetwork::isSwitchUpdateNeeded(XPCommitDataStruct* data)
{
    data->switchUpdateNeeded = false;
    if (data->currentInput == 0) {
        return;
    }
    SwitchUpdateCheckBoundaries bounds;
    getSwitchUpdateCheckBoundaries(data, &bounds);
    debug("Audio XP: searching for port connections which hold the current stream");
    debug("Audio XP: searching input port range: %u to %u", bounds.firstInput, bounds.lastInput);
    debug("Audio XP: searching output port range: %u to %u", bounds.firstOutput + 1u,
          bounds.lastOutput + 1u);
    bool needed = true;
    for (unsigned input = bounds.firstInput; input <= bounds.lastInput; ++input) {
        for (unsigned j = bounds.firstOutput; j <= bounds.lastOutput && j < kAudioPortCount; ++j) {
            // This output's own connection is the one about to go, so it does not count as a user.
            if (j == data->output - 1u && input == data->currentInput) {
                continue;
            }
            // With DANTE inputs 25 and 26 on outputs 1 and 2, moving output 1 elsewhere searches
            // inputs 25 to 28 on outputs 1 to 4. It finds input 26 on output 2, so the shared
            // stream has to stay.
            if (outputConnections_[j].input == input) {
                debug("Audio XP: current stream still used by input port %u to output %u", input,
                      j + 1);
                needed = false;
                break;
            }
        }
    }
    // Moving from input 25 to 27 on a DANTE board keeps the same stream and MAC ID. Withdrawing it
    // would cut off the connection just made.
    if (data->newInput >= bounds.firstInput && data->newInput <= bounds.lastInput) {
        needed = false;
    }
    data->switchUpdateNeeded = needed;
}

// Gives the range of inputs that share the current stream and the range of outputs to search for
// other users. Inputs are port numbers from 1, outputs are array indexes from 0. The current input
// must not be 0, as its board would then be unset.
void EthernetNetwork::getSwitchUpdateCheckBoundaries(const XPCommitDataStruct* data,
                                                     SwitchUpdateCheckBoundaries* bounds)
{
    const unsigned current = data->currentInput;
    switch (kindOf(data->currentInputBoard)) {
        case kInputBoard:
            debug("Audio XP: current input port is located on a HS board");
            bounds->firstInput = bounds->lastInput = data->currentInput;
            break;
        case kLowSpeedBoard:
            switch (lowSpeedKind(data->currentInputBoard)) {
                case LowSpeedKind::aux:
                    debug("Audio XP: current input port is located on an AUX LS board");
                    bounds->firstInput = bounds->lastInput = data->currentInput;
                    break;
                case LowSpeedKind::dante:
                    debug("Audio XP: current input port is located on a DANTE LS board");
                    // Input 30 gives 29 / 4 * 4 + 1 = 29, so the range is 29 to 32. Grouping by
                    // the overall number matches the groups on the board because 24 and 16 are
                    // both multiples of 4.
                    bounds->firstInput = static_cast<uint16_t>(
                        (current - 1) / kDanteInputsPerStream * kDanteInputsPerStream + 1);
                    bounds->lastInput =
                        static_cast<uint16_t>(bounds->firstInput + kDanteInputsPerStream - 1);
                    break;
                case LowSpeedKind::other:
                    debug(
                        "Audio XP: type of the current input port is unknown, use fall-back "
                        "values");
                    bounds->firstInput = bounds->lastInput = data->currentInput;
                    break;
            }
            break;
        case kOutputBoard:
            break;
    }
    const unsigned output = data->output;
    unsigned group = 0;
    unsigned offset = 0;
    switch (kindOf(data->outputBoard)) {
        case kOutputBoard:
            debug("Audio XP: output port is located on a HS board");
            group = kPortsPerHighSpeedBoard;
            break;
        case kLowSpeedBoard:
            switch (lowSpeedKind(data->outputBoard)) {
                case LowSpeedKind::aux:
                    debug("Audio XP: output port is located on an AUX LS board");
                    group = kAuxOutputGroup;
                    break;
                case LowSpeedKind::dante:
                    debug("Audio XP: output port is located on a DANTE LS board");
                    group = kPortsPerLowSpeedBoard;
                    // 24 is no multiple of 16, so groups of a whole LS board have to be counted
                    // from the first LS output. Output 25 would otherwise get indexes 16 to 31,
                    // reaching into the HS outputs, instead of 24 to 39.
                    offset = kHighSpeedPorts;
                    break;
                case LowSpeedKind::other:
                    debug("Audio XP: type of the output port is unknown, use fall-back values");
                    group = kAuxOutputGroup;
                    break;
            }
            break;
        // outputLocation() never yields an input board. Leaving here also keeps the zero group out
        // of the division below.
        case kInputBoard:
            return;
    }
    // Output 6 on an HS board gives 5 / 4 * 4 = 4, so indexes 4 to 7. Output 41 gives 40 to 47 on
    // an AUX board and, with the offset, 40 to 55 on a DANTE board.
    bounds->firstOutput = static_cast<uint16_t>((output - 1 - offset) / group * group + offset);
    bounds->lastOutput = static_cast<uint16_t>(bounds->firstOutput + group - 1);
}

namespace {

// Sets the port's bit in the request of the stream, made when missing.
void addRequest(std::vector<EthernetNetwork::MACEntry>* requests, uint16_t macId,
                unsigned switchIndex, uint16_t bits)
{
    // One entry per stream collects the bits of all its ports, so several outputs need a single
    // load per switch. Boards 7 and 9 are ports 4 and 3 of switch 1 and together give 0x18.
    for (EthernetNetwork::MACEntry& entry : *requests) {
        if (entry.macId == macId) {
            entry.portMask[switchIndex] = static_cast<uint16_t>(entry.portMask[switchIndex] | bits);
            return;
        }
    }
    EthernetNetwork::MACEntry entry;
    entry.macId = macId;
    entry.portMask[switchIndex] = bits;
    requests->push_back(entry);
}

}  // namespace

void EthernetNetwork::prepareConnect(const XPCommitDataStruct* data)
{
    const EthernetPort location = findEthernetPort(data->outputBoard);
    debug("Audio XP: output port is located on switch %u port %u", location.switchIndex,
          location.port);
    // A board the fabric does not reach contributes no port.
    if (location.switchIndex >= kSwitchCount) {
        return;
    }
    // The board's switch port is requested for the new stream even if it is there already; commit
    // merges it with the stored ports.
    addRequest(&newEntryRequests_, data->newMacId, location.switchIndex,
               static_cast<uint16_t>(1u << location.port));
    // The old stream leaves the same switch port that the new one enters, hence the shared
    // location.
    requestRemoval(data, location);
}

void EthernetNetwork::prepareDisconnect(const XPCommitDataStruct* data)
{
    const EthernetPort location = findEthernetPort(data->outputBoard);
    debug("Audio XP: output port is located on switch %u port %u", location.switchIndex,
          location.port);
    if (location.switchIndex < kSwitchCount) {
        requestRemoval(data, location);
    }
}

void EthernetNetwork::requestRemoval(const XPCommitDataStruct* data, const EthernetPort& location)
{
    if (!data->switchUpdateNeeded) {
        return;
    }
    // The outputs that decide it at commit: those the check above examined.
    SwitchUpdateCheckBoundaries bounds;
    getSwitchUpdateCheckBoundaries(data, &bounds);
    // The old MAC ID and the output range are copied into the request because the caller has
    // already overwritten the connection they came from.
    updateEntryRequests_.push_back({data->currentMacId, location.switchIndex, location.port,
                                    bounds.firstOutput, bounds.lastOutput});
}

bool EthernetNetwork::streamStillServed(const RemovalRequest& request) const
{
    for (unsigned j = request.firstOutput; j <= request.lastOutput && j < kAudioPortCount; ++j) {
        const OutputConnection& connection = outputConnections_[j];
        // Comparing MAC IDs instead of inputs also finds users of the same DANTE stream through
        // another of its inputs.
        if (connection.input != 0 && connection.macId == request.macId) {
            return true;
        }
    }
    return false;
}

std::vector<EthernetNetwork::MACEntry> EthernetNetwork::decideRemovals() const
{
    std::vector<MACEntry> removals;
    // Take outputs 1 and 2 with inputs 1 and 2. Moving output 1 to input 2 queues the removal of
    // 0x800, the stream of input 1. Once output 2 has gone to input 1 it holds 0x800 again, and
    // the request is dropped.
    for (const RemovalRequest& request : updateEntryRequests_) {
        // A later change of the same batch may have given the stream back
        // to these outputs (a swap): the final connections decide.
        if (streamStillServed(request)) {
            debug("Audio XP: MAC ID: 0x%x still used on switch: %u port: %u", request.macId,
                  request.switchIndex, request.port);
            continue;
        }
        addRequest(&removals, request.macId, request.switchIndex,
                   static_cast<uint16_t>(1u << request.port));
    }
    return removals;
}

EthernetNetwork::MACEntry* EthernetNetwork::findStored(uint16_t macId)
{
    for (MACEntry& entry : storedEntries_) {
        if (entry.macId == macId) {
            // Points into the vector, so it is valid only until storedEntries_ grows.
            return &entry;
        }
    }
    return nullptr;
}

const EthernetNetwork::MACEntry* EthernetNetwork::findStored(uint16_t macId) const
{
    // The cast only reuses the search above, which changes nothing; the result is const again.
    return const_cast<EthernetNetwork*>(this)->findStored(macId);
}

std::vector<EthernetNetwork::MACEntry> EthernetNetwork::createNewMACEntries() const
{
    std::vector<MACEntry> entries;
    // Makes exactly one entry per request in the same order, since keepFailedLoads() later pairs
    // the two lists by index.
    for (const MACEntry& request : newEntryRequests_) {
        MACEntry entry = request;
        if (const MACEntry* stored = findStored(request.macId)) {
            for (unsigned s = 0; s < kSwitchCount; ++s) {
                // A load carries the complete port vector, so the ports already stored are merged
                // in: stored 0x10 and requested 0x08 give 0x18. A switch without a request stays 0
                // and is not written.
                entry.portMask[s] =
                    request.portMask[s] != 0
                        ? static_cast<uint16_t>(stored->portMask[s] | request.portMask[s])
                        : 0;
            }
        }
        entries.push_back(entry);
    }
    logMasks("new", entries);
    return entries;
}

std::vector<EthernetNetwork::MACEntry> EthernetNetwork::createUpdateMACEntries(
    const std::vector<MACEntry>& requests) const
{
    std::vector<MACEntry> entries;
    for (const MACEntry& request : requests) {
        const MACEntry* stored = findStored(request.macId);
        // A stream that was never stored has no ports to take away. Its removal gets no entry and
        // is forgotten after this commit.
        if (stored == nullptr) {
            continue;
        }
        MACEntry entry;
        entry.macId = request.macId;
        for (unsigned s = 0; s < kSwitchCount; ++s) {
            if (request.portMask[s] != 0) {
                const auto left = static_cast<uint16_t>(stored->portMask[s] & ~request.portMask[s]);
                // Taking 0x10 from 0x18 leaves 0x08. If nothing is left the mask cannot be 0,
                // since that means "do not touch this switch", so the marker takes its place. Real
                // masks use only the bits of eleven ports and cannot equal it.
                entry.portMask[s] = left != 0 ? left : kNoPortLeft;
            }
        }
        entries.push_back(entry);
    }
    logMasks("update", entries);
    return entries;
}

bool EthernetNetwork::loadAudioEntry(uint16_t macId, unsigned switchIndex, uint16_t portVector)
{
    ErrorCode result;
    // The switch types differ in driver and entry layout, but both get the same address and port
    // vector. The result is logged once for both and returned as a bool.
    if (switchIndex == 0) {
        Atu6176 entry;
        entry.setMac(generateMulticastAddress(macId));
        entry.portVector = portVector;
        result = switch6176_->atuLoadEntry(&entry);
    } else {
        Atu6193X entry;
        entry.setMac(generateMulticastAddress(macId));
        entry.portVector = portVector;
        result = switches6193X_[switchIndex - 1]->atuLoadEntry(&entry);
    }
    if (result.hasError()) {
        log_->log(Log::Error, kTag, result.getValue(),
                  "Audio XP: failed to load MAC ID: 0x%x switch: %u port mask: 0x%x", macId,
                  switchIndex, portVector);
        return false;
    }
    return true;
}

void EthernetNetwork::sendNewMACEntriesToSwitch(std::vector<MACEntry>* entries)
{
    for (MACEntry& entry : *entries) {
        for (unsigned s = 0; s < kSwitchCount; ++s) {
            if (entry.portMask[s] == 0) {
                continue;
            }
            // The trunk ports are added only for the load. The entry itself keeps the board ports
            // alone, and so does the store.
            const auto vector = static_cast<uint16_t>(entry.portMask[s] | fixedPorts(s));
            debug("Audio XP: send new entry MAC ID: 0x%x switch: %u port mask: 0x%x", entry.macId,
                  s, vector);
            if (!loadAudioEntry(entry.macId, s, vector)) {
                // Zero marks a failed load. Storing then leaves this switch alone, and
                // keepFailedLoads() recognises the failure by comparing with the request.
                entry.portMask[s] = 0;
            }
        }
    }
}

void EthernetNetwork::sendUpdateMACEntriesToSwitch(std::vector<MACEntry>* entries)
{
    for (MACEntry& entry : *entries) {
        for (unsigned s = 0; s < kSwitchCount; ++s) {
            if (entry.portMask[s] == 0) {
                continue;
            }
            // Never purged: a stream without ports keeps the trunk ports.
            const uint16_t ports = entry.portMask[s] == kNoPortLeft ? 0 : entry.portMask[s];
            // For a stream without board ports on switch 1 this loads 0x401, the two trunks.
            const auto vector = static_cast<uint16_t>(ports | fixedPorts(s));
            debug("Audio XP: send update entry MAC ID: 0x%x switch: %u port mask: 0x%x",
                  entry.macId, s, vector);
            if (!loadAudioEntry(entry.macId, s, vector)) {
                // The stored mask thereby stays as it was, still showing the port that the switch
                // did not give up.
                entry.portMask[s] = 0;
            }
        }
    }
}

void EthernetNetwork::storeNewMACEntries(const std::vector<MACEntry>& entries)
{
    for (const MACEntry& entry : entries) {
        MACEntry* stored = findStored(entry.macId);
        if (stored == nullptr) {
            const MACEntry none;
            // If all loads of a new stream failed, no empty record is created for it.
            if (!std::equal(entry.portMask, entry.portMask + kSwitchCount, none.portMask)) {
                storedEntries_.push_back(entry);
            }
            continue;
        }
        for (unsigned s = 0; s < kSwitchCount; ++s) {
            if (entry.portMask[s] != 0) {
                // Replaced, not merged: createNewMACEntries() has already added the earlier ports.
                stored->portMask[s] = entry.portMask[s];
            }
        }
    }
}

void EthernetNetwork::storeUpdateMACEntries(const std::vector<MACEntry>& entries)
{
    for (const MACEntry& entry : entries) {
        MACEntry* stored = findStored(entry.macId);
        for (unsigned s = 0; stored != nullptr && s < kSwitchCount; ++s) {
            if (entry.portMask[s] != 0) {
                // The marker is turned back into an empty mask here, so it never gets into the
                // store. The record itself stays, even when no port is left on any switch.
                stored->portMask[s] = entry.portMask[s] == kNoPortLeft ? 0 : entry.portMask[s];
            }
        }
    }
}

// Compares the masks before and after sending: non-zero before and zero after is a failed load.
// Failed additions go to the retry list with just the bits that were asked for, not the merged
// mask. Failed removals stay queued as they were, so the next commit decides them afresh against
// the connections of that time. All other requests are dropped.
void EthernetNetwork::keepFailedLoads(const std::vector<MACEntry>& requested,
                                      const std::vector<MACEntry>& loaded,
                                      const std::vector<MACEntry>& updates,
                                      const std::vector<MACEntry>& updated)
{
    retryEntryRequests_.clear();
    for (size_t i = 0; i < requested.size(); ++i) {
        for (unsigned s = 0; s < kSwitchCount; ++s) {
            if (requested[i].portMask[s] != 0 && loaded[i].portMask[s] == 0) {
                addRequest(&retryEntryRequests_, requested[i].macId, s, requested[i].portMask[s]);
            }
        }
    }
    std::vector<RemovalRequest> kept;
    for (const RemovalRequest& request : updateEntryRequests_) {
        // Several requests can stand behind one update, because removals of the same stream were
        // merged. Each that names a failed switch is kept.
        for (size_t i = 0; i < updates.size(); ++i) {
            if (updates[i].macId == request.macId &&
                updates[i].portMask[request.switchIndex] != 0 &&
                updated[i].portMask[request.switchIndex] == 0) {
                kept.push_back(request);
            }
        }
    }
    newEntryRequests_.clear();
    updateEntryRequests_ = std::move(kept);
}

// Moves failed additions back into the queue, ahead of the empty check in commit(), so they are
// tried again even without new changes.
void EthernetNetwork::takeRetries()
{
    for (const MACEntry& retry : retryEntryRequests_) {
        for (unsigned s = 0; s < kSwitchCount; ++s) {
            // A retry mask may cover several boards, so it is split into single ports and each is
            // judged alone.
            for (unsigned port = 0; port < kPortsPerSwitch; ++port) {
                const auto bit = static_cast<uint16_t>(1u << port);
                // Only what an output still wants: the batches since may
                // have moved it elsewhere.
                if ((retry.portMask[s] & bit) != 0 && portServesStream(retry.macId, s, port)) {
                    addRequest(&newEntryRequests_, retry.macId, s, bit);
                }
            }
        }
    }
    retryEntryRequests_.clear();
}

bool EthernetNetwork::portServesStream(uint16_t macId, unsigned switchIndex, unsigned port) const
{
    const unsigned char board = switchPortBoardMapping[switchIndex * kPortsPerSwitch + port];
    // Unused ports, uplinks and trunks carry markers above the board range, and input boards have
    // no outputs. Neither may reach outputsOf(), whose result is used as an array index.
    if (board >= kBoardCount || kindOf(board) == kInputBoard) {
        return false;
    }
    unsigned first = 0;
    unsigned last = 0;
    outputsOf(board, &first, &last);
    for (unsigned j = first; j <= last; ++j) {
        if (outputConnections_[j].input != 0 && outputConnections_[j].macId == macId) {
            return true;
        }
    }
    return false;
}

CrosspointHardwareInterface::RefusedOutputs EthernetNetwork::commit()
{
    debug("Audio XP: --> commit");
    takeRetries();
    // Staged changes may need no load at all: disconnecting one of two outputs on an HS board that
    // share a stream leaves the switch port as it is. Such outputs count as done.
    if (newEntryRequests_.empty() && updateEntryRequests_.empty()) {
        debug("Audio XP: <-- empty commit");
        staged_.reset();
        return {};
    }
    logMasks("requested new", newEntryRequests_);
    const std::vector<MACEntry> requested = newEntryRequests_;
    // Additions are sent and stored before removals are worked out, because an update starts from
    // the stored mask. A stream that moves from board 7 to board 9 goes from 0x10 to 0x18 and then
    // to 0x08, so it reaches its new port before it leaves the old one.
    std::vector<MACEntry> entries = createNewMACEntries();
    sendNewMACEntriesToSwitch(&entries);
    storeNewMACEntries(entries);

    const std::vector<MACEntry> removals = decideRemovals();
    logMasks("requested update", removals);
    std::vector<MACEntry> updates = createUpdateMACEntries(removals);
    // Copied because sending clears the masks that failed; the difference between both lists is
    // what tells the failures.
    const std::vector<MACEntry> wanted = updates;
    sendUpdateMACEntriesToSwitch(&updates);
    storeUpdateMACEntries(updates);
    logMasks("stored", storedEntries_);

    keepFailedLoads(requested, entries, wanted, updates);
    // Has to run after keepFailedLoads(), since the removals still queued then are the failed
    // ones, and before the staged marks are cleared.
    RefusedOutputs refused = refusedOutputs();
    staged_.reset();
    debug("Audio XP: <-- commit");
    return refused;
}

CrosspointHardwareInterface::RefusedOutputs EthernetNetwork::refusedOutputs() const
{
    RefusedOutputs refused;
    for (unsigned output = 1; output <= kAudioPortCount; ++output) {
        // Only outputs changed since the last commit are reported. An older retry that fails again
        // is not reported for its output unless that output was staged once more.
        if (staged_.test(output - 1) && !carriesAsStaged(output)) {
            refused.push_back(output);
        }
    }
    return refused;
}

bool EthernetNetwork::carriesAsStaged(unsigned output) const
{
    const EthernetPort location = findEthernetPort(outputLocation(output).board);
    // A board the fabric does not reach has nothing the switches could refuse.
    if (location.switchIndex >= kSwitchCount) {
        return true;
    }
    const auto bit = static_cast<uint16_t>(1u << location.port);
    const OutputConnection& connection = outputConnections_[output - 1];
    // A connected output is fine once the store shows its stream on the board's port; the store
    // holds only what was loaded.
    if (connection.input != 0) {
        const MACEntry* stored = findStored(connection.macId);
        return stored != nullptr && (stored->portMask[location.switchIndex] & bit) != 0;
    }
    // A stream whose removal failed still reaches the board.
    return std::none_of(updateEntryRequests_.begin(), updateEntryRequests_.end(),
                        [&location](const RemovalRequest& request) {
                            // The match goes by switch port, whichever stream is involved, because
                            // all outputs of a board share that port.
                            return request.switchIndex == location.switchIndex &&
                                   request.port == location.port;
                        });
}
