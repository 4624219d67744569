/*
 * Builds the simulated frame that the update benches run on: a control network, a chassis with
 * board slots, the reset pins and a firmware package on disk. setUp comes first, since it sets the
 * system root and selects the platform that the later parts go through. seat then puts a new board
 * in a slot, as often as a bench wants a fresh one, and its part number is the name of the board
 * file that writePackage stores. tearDown also serves after a setUp that stopped halfway.
 */
#include "update/UpdateBenchChassis.h"

#include "boards/BoardDescriptor.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/Platform.h"
#include "sim/BoardSlots.h"

#include <filesystem>
#include <fstream>
#include <vector>

// Byte i is seed plus i mod 97, so with 'A' byte 97 is 'A' again. As 97 does not divide 512, the
// next 512-byte block starts at seed + 27, and a block swapped with its neighbour shows in a
// comparison.
std::string updateBenchImage(char seed, std::size_t size)
{
    std::string bytes(size, seed);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + static_cast<char>(i % 97));
    }
    return bytes;
}

// False when the network or the expander does not come up. Call it once per sandbox, as
// create_symlink throws if the link exists; boardCount must stay within zarnBoards.
bool UpdateBenchChassis::setUp(const std::string& sandbox, unsigned int boardCount,
                               std::size_t applicationSize)
{
    if (!ns.isReady() || !ns.addLoopbackAddress("172.16.255.254", 16)) {
        return false;
    }
    root = sandbox;
    bxr::SystemRoot::set(root);
    // "ip netns exec ctrl" finds the control network here, as on the device.
    std::filesystem::create_symlink(ns.getPath(), root + "/var/run/netns/ctrl");
    chassis = std::make_unique<sim::SimChassis>(root);
    chassis->populateStandard();
    platform = std::make_unique<sim::SimPlatform>(*chassis);
    // Selected before the expander is initialised, because its I2C bus is fetched from the
    // selected platform.
    bxr::Platform::select(platform.get());
    std::vector<sim::BoardSlots::Slot> slots;
    for (unsigned int i = 0; i < boardCount; ++i) {
        slots.push_back({slotName(i), zarnBoards[i].ip, zarnBoards[i].pin, zarnBoards[i].slot});
    }
    chassis->boardSlots()->configure(slots, ns.getPath());
    gpio = std::make_unique<ZarnGpio>();
    if (gpio->initMax7314(bxr::Platform::get().i2cBus("/dev/i2c-2")) != 0) {
        return false;
    }
    // Covers the whole board table, not just the boardCount slots configured above.
    resetPins = std::make_unique<ResetPinControlManager>(
        gpio->getMax7314(), std::vector<BoardDescriptor>(zarnBoards, zarnBoards + kZarnBoardCount));
    writePackage(applicationSize);
    return true;
}

void UpdateBenchChassis::tearDown()
{
    // The reset pins were built on gpio's expander, so they go before it.
    resetPins.reset();
    gpio.reset();
    chassis.reset();
    // Deselected before the platform is destroyed, so the selection does not outlive it.
    bxr::Platform::select(nullptr);
    platform.reset();
}

std::string UpdateBenchChassis::seat(const std::string& slot, const std::string& serialNumber)
{
    // Removes the board of an earlier run, so that the slot can be filled again.
    chassis->boardSlots()->unseat(slot);
    sim::BoardEmulator::Identity identity;
    identity.serialNumber = serialNumber;
    identity.partNumber = "73402208";
    if (!chassis->boardSlots()->seat(slot, "IB", identity).empty()) {
        return "";
    }
    return chassis->boardSlots()->flashFolder(slot);
}

// The index counts from 0 and the names from 1: 0 gives IB1.
std::string UpdateBenchChassis::slotName(unsigned int index)
{
    return "IB" + std::to_string(index + 1);
}

void UpdateBenchChassis::writePackage(std::size_t applicationSize)
{
    package = root + "/pkg";
    boards = package + "/boards";
    versionFile = package + "/version.xml";
    std::filesystem::create_directories(boards);
    std::filesystem::create_directories(package + "/images");
    std::ofstream(package + "/images/app.bin", std::ios::binary)
        << updateBenchImage('A', applicationSize);
    std::ofstream(package + "/images/dsp.bin", std::ios::binary) << updateBenchImage('D', 3000);
    std::ofstream(package + "/images/fwu.bin", std::ios::binary) << updateBenchImage('F', 2000);
    const std::string record =
        "<version><major>2</major><minor>1</minor><hotfix>0</hotfix><rc>3</rc></version>"
        "<date><year>2026</year><month>11</month><day>2</day><hour>8</hour>"
        "<minute>15</minute></date>";
    std::string files;
    for (const char* name : {"app.bin", "dsp.bin", "fwu.bin"}) {
        files += std::string("<file><name>") + name + "</name><firmwareVersion>" + record +
                 "</firmwareVersion></file>";
    }
    std::ofstream(versionFile) << "<?xml version=\"1.0\"?><package><packageVersion>" + record +
                                      "</packageVersion>" + files + "</package>";
    // localPath is relative to the package folder; app.bin ends up in the board's flash folder
    // under its remoteName, cpu_application.bin.
    std::ofstream(boards + "/73402208.xml")
        << "<?xml version=\"1.0\"?><board><productName>ZARN-4IB-T</productName>"
           "<fileSets><update>"
           "<file><title>CPU Application</title><localPath>images/app.bin</localPath>"
           "<remoteName>cpu_application.bin</remoteName></file>"
           "<file><title>DSP</title><localPath>images/dsp.bin</localPath>"
           "<remoteName>dsp.bin</remoteName></file></update>"
           "<firmwareUpdaterUpdateEthernet><file><title>Firmware updater</title>"
           "<localPath>images/fwu.bin</localPath><remoteName>fwu_stage.bin</remoteName>"
           "</file></firmwareUpdaterUpdateEthernet></fileSets></board>";
}
