// The chassis's serial port with a board's bootloader at its end, spoken to
// by Debian's stm32flash through the sandbox's stand-in, as the update
// engine runs it.
#include "ChassisFixture.h"
#include "sim/ControlSocket.h"
#include "sim/McuFlash.h"
#include "sim/SerialBootloader.h"
#include "support/ProgramRun.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Attaches a blank flash as board IB1 to the chassis's serial bootloader. The tests run the real
// stm32flash against it and then look at three things: what the program returned, what the flash
// holds and what the bootloader logged.
class SerialBootloaderTest : public ChassisFixture
{
protected:
    void SetUp() override
    {
        ChassisFixture::SetUp();
        bootloader_ = chassis_->serialBootloader();
        ASSERT_NE(bootloader_, nullptr);
        flash_ = std::make_shared<sim::McuFlash>(sim::SerialBootloader::kFlashBase,
                                                 sim::SerialBootloader::kFlashSize,
                                                 sim::SerialBootloader::kPageSize);
        // The callback only notes the address the bootloader jumps to; the tests wait for it in
        // wentTo_.
        bootloader_->attach("IB1", flash_, [this](uint32_t address) { wentTo_ = address; });
    }

    ProgramRun stm32flash(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), root_ + "/usr/bin/stm32flash");
        arguments.push_back("/dev/ttymxc1");
        return runProgram(arguments, "");
    }

    // Writes a file of a known pattern and returns its path. Byte i is (i * 7 + seed) & 0xFF: seed
    // 5 gives 5, 12, 19. Images with different small seeds differ in every byte, and the seed is
    // also part of the file name, so using one twice overwrites the first file.
    std::string image(std::size_t size, unsigned seed)
    {
        std::vector<char> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
        }
        std::string path = root_ + "/image-" + std::to_string(seed) + ".bin";
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(size));
        return path;
    }

    std::vector<uint8_t> flashAt(uint32_t address, std::size_t size)
    {
        std::vector<uint8_t> bytes(size);
        EXPECT_TRUE(flash_->read(address, static_cast<uint32_t>(size), bytes.data()));
        return bytes;
    }

    static std::vector<uint8_t> fileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Counts over the whole log and by prefix only, so a shorter prefix catches more: "bootloader
    // IB1 get" also counts the "get id" lines.
    std::size_t countLines(const std::string& prefix)
    {
        const std::vector<std::string> lines = logLines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(),
            [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; }));
    }

    sim::SerialBootloader* bootloader_ = nullptr;
    std::shared_ptr<sim::McuFlash> flash_;
    // Zero means that no jump has been seen, which works because the flash does not start at
    // address 0. It is atomic because the jump may be reported while the test is waiting for it.
    std::atomic<uint32_t> wentTo_{0};
};

TEST_F(SerialBootloaderTest, TheProbeFindsAPartStm32flashKnows)
{
    const ProgramRun run = stm32flash({"-b", "115200"});
    EXPECT_TRUE(run.succeeded()) << run.output;
    EXPECT_NE(run.output.find("0x0414"), std::string::npos) << run.output;
    EXPECT_EQ(countLines("serial /dev/ttymxc1 115200 8E1"), 1u);
    EXPECT_EQ(countLines("bootloader IB1 get id"), 1u);
}

TEST_F(SerialBootloaderTest, WritesAndVerifiesWithEitherEraseThenGoes)
{
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended erase" : "erase");
        // Fresh settings in each round, so that the two rounds differ in the kind of erase and in
        // nothing else.
        sim::SerialBootloader::Settings settings;
        settings.extendedErase = extended;
        bootloader_->setSettings(settings);
        // An image that ends inside a page and a write at a later start.
        const std::string first = image(5000, extended ? 1 : 2);
        // The seeds are 2 and 4 in the first round, 1 and 3 in the second. What the first round
        // left in the flash therefore cannot pass for the second round's image.
        const std::string second = image(4096, extended ? 3 : 4);
        // The length after the colon is the image's size in hex: 0x1388 is 5000, and 0x1000 below
        // is 4096.
        ProgramRun run = stm32flash({"-b", "115200", "-v", "-S", "0x08000000:0x1388", "-w", first});
        EXPECT_TRUE(run.succeeded()) << run.output;
        run = stm32flash({"-b", "115200", "-v", "-S", "0x08004000:0x1000", "-w", second});
        EXPECT_TRUE(run.succeeded()) << run.output;
        EXPECT_EQ(flashAt(0x08000000, 5000), fileBytes(first));
        EXPECT_EQ(flashAt(0x08004000, 4096), fileBytes(second));
    }
    // Only the presence of these lines is checked, as their number depends on how stm32flash
    // splits its work. The reads come from the verification that -v asks for.
    EXPECT_GT(countLines("bootloader IB1 extended erase"), 0u);
    EXPECT_GT(countLines("bootloader IB1 read 08000000"), 0u);

    // For stm32flash, address 0 after -g means the start of the flash, hence the 0x08000000
    // expected below.
    const ProgramRun run = stm32flash({"-g", "0x0", "-b", "115200"});
    EXPECT_TRUE(run.succeeded()) << run.output;
    // The bootloader acknowledges GO before it jumps, as the chip does:
    // stm32flash may be gone before the jump is seen.
    waitUntil([&] { return wentTo_.load() != 0; });
    // If the wait ran out, the value is still 0 and this check reports it.
    EXPECT_EQ(wentTo_.load(), 0x08000000u);
}

TEST_F(SerialBootloaderTest, ASilentLineOrNoBoardFailsTheProbe)
{
    sim::SerialBootloader::Settings settings;
    settings.silent = true;
    bootloader_->setSettings(settings);
    EXPECT_FALSE(stm32flash({"-b", "115200"}).succeeded());

    // Back to the defaults, so that the second probe can fail only because the board is gone.
    bootloader_->setSettings(sim::SerialBootloader::Settings());
    bootloader_->detach("IB1");
    EXPECT_FALSE(stm32flash({"-b", "115200"}).succeeded());
    // Neither probe got as far as a command.
    EXPECT_EQ(countLines("bootloader IB1 get"), 0u);
}

TEST_F(SerialBootloaderTest, WritingFlashThatIsNotBlankIsRefused)
{
    const std::string path = image(256, 5);
    EXPECT_TRUE(stm32flash({"-b", "115200", "-S", "0x08000000:0x100", "-w", path}).succeeded());
    // Without an erase ("-e 0") the bytes are not blank any more.
    const std::string other = image(256, 6);
    // The flash still holds the image with seed 5. The refusal has to reach the program's exit
    // status, and the check below shows that not one byte was changed.
    EXPECT_FALSE(
        stm32flash({"-b", "115200", "-e", "0", "-S", "0x08000000:0x100", "-w", other}).succeeded());
    EXPECT_EQ(flashAt(0x08000000, 256), fileBytes(path));
}

TEST_F(SerialBootloaderTest, TheStandInOpensNoOtherDevice)
{
    const ProgramRun run =
        runProgram({root_ + "/usr/bin/stm32flash", "-b", "115200", "/dev/ttyS0"}, "");
    EXPECT_FALSE(run.succeeded());
    // The short prefix covers any board and any command: the bootloader was not spoken to at all.
    EXPECT_EQ(countLines("bootloader"), 0u);
}

TEST_F(SerialBootloaderTest, TheControlSocketSetsTheLine)
{
    // execute is called directly with the text of a command, so no client has to connect.
    sim::ControlSocket control(*chassis_);
    const struct
    {
        const char* command;
        const char* reply;
    } cases[] = {
        {"bootloader paced 1", "ok"},
        {"bootloader extended 1", "ok"},
        {"bootloader loud 1", "error unknown setting loud"},
        {"bootloader silent 2", "error unknown command"},
        {"board IB1 dead 1", "error no board in IB1"},
    };
    // The refusals differ: an unknown setting is named in the reply, while a value other than 0 or
    // 1 makes the whole command unknown. The last case shows that the bootloader attached as IB1
    // in SetUp does not count as a board in that slot.
    for (const auto& c : cases) {
        EXPECT_EQ(control.execute(c.command), c.reply) << c.command;
    }
    EXPECT_TRUE(bootloader_->getSettings().paced);
    EXPECT_TRUE(bootloader_->getSettings().extendedErase);
    // The refused "silent 2" left the setting alone, while the two accepted commands both hold:
    // setting one does not reset the other.
    EXPECT_FALSE(bootloader_->getSettings().silent);
}

}  // namespace
