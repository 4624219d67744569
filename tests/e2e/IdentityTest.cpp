// A controller reads the chassis's identity: the branch /MANAGEMENT/UID, the
// mirrors at the root and the USB gadget's name, over EEPROM images a
// factory could have written (and some it should not have).
#include "CoreSession.h"
#include "sim/IdentityRecordImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using sim::IdentityRecordImage;

// A transfer at the record's MAC field (offset 40): the address bytes, then
// data ("R" and the bytes for a read).
constexpr const char* kMacField = "i2c-2 50 W 00 28 ";

class IdentityTest : public CoreSession
{
protected:
    // The controller EEPROM's image before the first start; the rest of the
    // 64 KiB reads erased.
    void writeImage(const std::vector<uint8_t>& bytes)
    {
        const std::string directory = core_.sandbox() + "/sim";
        std::filesystem::create_directories(directory);
        std::vector<uint8_t> image(65536, 0xFF);
        std::copy(bytes.begin(), bytes.end(), image.begin());
        std::ofstream(directory + "/eeprom-i2c-2-50.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }
    Lines macWrites() const
    {
        Lines writes;
        for (const std::string& line : core_.transactions(kMacField)) {
            if (line.compare(std::string(kMacField).size(), 2, "R ") != 0) {
                writes.push_back(line);
            }
        }
        return writes;
    }
};

TEST_F(IdentityTest, AShippedControllerShowsItsRecordAndNamesItsGadget)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_EQ(
        client_->request("GET /MANAGEMENT/UID.*"),
        (Lines{"pr /MANAGEMENT/UID.UidVersion=2.0", "pr /MANAGEMENT/UID.ProductName=ZARN-QD24K",
               "pr /MANAGEMENT/UID.ManufacturerName=Brennix",
               "pr /MANAGEMENT/UID.PartNumber=12345678 ", "pr /MANAGEMENT/UID.SerialNumber=A1B2C3",
               "pr /MANAGEMENT/UID.HwVersion=V12_AAAA"}));
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID"),
              (Lines{"n- /MANAGEMENT/UID/MACADDRESS", "n- /MANAGEMENT/UID/EOLTEST",
                     "n- /MANAGEMENT/UID/PACKAGE"}));
    EXPECT_EQ(ask("GET /MANAGEMENT/UID/MACADDRESS.0"),
              "pr /MANAGEMENT/UID/MACADDRESS.0=00:1A:2B:3C:4D:5E");
    EXPECT_EQ(ask("GET /MANAGEMENT/UID/EOLTEST.EolTestId"),
              "pr /MANAGEMENT/UID/EOLTEST.EolTestId=000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(ask("GET /.ProductName"), "pr /.ProductName=ZARN-QD24K");
    EXPECT_EQ(ask("GET /.ManufacturerName"), "pr /.ManufacturerName=Brennix");
    EXPECT_EQ(ask("GET /.PartNumber"), "pr /.PartNumber=12345678 ");
    EXPECT_EQ(ask("GET /.SerialNumber"), "pr /.SerialNumber=A1B2C3");
    EXPECT_EQ(ask("SET /MANAGEMENT/UID.SerialNumber=X"),
              "pE /MANAGEMENT/UID.SerialNumber %E007: Access denied");
    // eth0 has the record's MAC: nothing is written.
    EXPECT_EQ(macWrites(), Lines{});
    EXPECT_EQ(core_.transactions("run /usr/bin/setup-usbhid"),
              Lines{"run /usr/bin/setup-usbhid ZARN-QD24K A1B2C3"});
    EXPECT_EQ(core_.countLogged("Identity record of EEPROM"), 0);
}

TEST_F(IdentityTest, TheRecordsMacFollowsEth0Once)
{
    writeImage(IdentityRecordImage::shipped().setMacAddress({0x02, 0, 0, 0, 0, 1}).bytes());
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    const Lines writes = macWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].rfind("i2c-2 50 W 00 28 00 1A 2B 3C 4D 5E ", 0), 0u) << writes[0];
    EXPECT_EQ(ask("GET /MANAGEMENT/UID/MACADDRESS.0"),
              "pr /MANAGEMENT/UID/MACADDRESS.0=00:1A:2B:3C:4D:5E");

    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    EXPECT_EQ(macWrites().size(), 1u);
}

// An erased EEPROM has no record: no branch, no mirrors, an empty serial for
// the gadget, and the daemon serves as usual. The MAC lands in the erased
// record once, not at every start.
TEST_F(IdentityTest, ABlankEepromShowsNoIdentity)
{
    writeImage({});
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_EQ(ask("GET /MANAGEMENT/UID"), "nE /MANAGEMENT/UID %E002: Not exists");
    EXPECT_EQ(ask("GET /.ProductName"), "pE /.ProductName %E002: Not exists");
    EXPECT_EQ(ask("GET /MANAGEMENT/LABEL.DeviceLabel"),
              "pw /MANAGEMENT/LABEL.DeviceLabel=ZARN-QD24K");
    EXPECT_EQ(core_.transactions("run /usr/bin/setup-usbhid"),
              Lines{"run /usr/bin/setup-usbhid ZARN-QD24K "});
    EXPECT_EQ(macWrites().size(), 1u);

    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    EXPECT_EQ(ask("GET /MANAGEMENT/UID"), "nE /MANAGEMENT/UID %E002: Not exists");
    EXPECT_EQ(macWrites().size(), 1u);
}

// A record the codec cannot take as an identity is said once, with the
// EEPROM and what is wrong with it; the branch and the mirrors stay absent.
struct UnreadableRecord
{
    const char* name;
    std::vector<uint8_t> image;
    const char* fault;
};

std::vector<uint8_t> randomBytes(std::size_t count)
{
    std::mt19937 random(0x1D);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random() & 0xFF);
    }
    return bytes;
}

// The shipped record's first bytes (magic, version, reserved, then as many
// bytes of a part number 0x...614E as fit), erased bytes behind them.
std::vector<uint8_t> headThenErased(std::size_t kept)
{
    std::vector<uint8_t> bytes = IdentityRecordImage::shipped().setPartNumber(0x614E).bytes();
    bytes.resize(kept);
    return bytes;
}

class UnreadableRecordTest : public IdentityTest,
                             public ::testing::WithParamInterface<UnreadableRecord>
{
};

TEST_P(UnreadableRecordTest, IsOneWarningAndNoIdentity)
{
    writeImage(GetParam().image);
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_EQ(ask("GET /MANAGEMENT/UID"), "nE /MANAGEMENT/UID %E002: Not exists");
    EXPECT_EQ(ask("GET /.PartNumber"), "pE /.PartNumber %E002: Not exists");
    EXPECT_TRUE(
        core_.awaitLoggedTimes("2;HW;0x00000000;Identity record of EEPROM 0xA0 on /dev/i2c-2 is "
                               "not valid: " +
                                   std::string(GetParam().fault),
                               1));
    EXPECT_TRUE(core_.awaitLoggedTimes("Identity record of EEPROM", 1));
}

INSTANTIATE_TEST_SUITE_P(
    Images, UnreadableRecordTest,
    ::testing::Values(UnreadableRecord{"RandomBytes", randomBytes(65536), "no UID magic"},
                      UnreadableRecord{"Erased", {}, "no UID magic"},
                      UnreadableRecord{
                          "HeadAlone", headThenErased(8),
                          "part number, hardware version, serial number read as erased memory"},
                      // The part number's low bytes made it: 18446744073709510990.
                      UnreadableRecord{"HeadAndTwoBytes", headThenErased(10),
                                       "hardware version, serial number read as erased memory"}),
    [](const ::testing::TestParamInfo<UnreadableRecord>& record) { return record.param.name; });

TEST_F(IdentityTest, OptionsBecomeNodes)
{
    std::vector<uint8_t> testId(16);
    for (unsigned int i = 0; i < testId.size(); ++i) {
        testId[i] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> boards(288, 0);
    boards[7 * 32 + 8] = 42;  // POEPDB1's part number
    writeImage(IdentityRecordImage()
                   .addOption(20, 0, testId)
                   .addOption(1, 9, boards)
                   .addOption(10, 0, std::vector<uint8_t>(96, 0))
                   .bytes());
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    // Option 10 builds nothing: PACKAGE is the installed firmware's (none here).
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID"),
              (Lines{"n- /MANAGEMENT/UID/MACADDRESS", "n- /MANAGEMENT/UID/EOLTEST",
                     "n- /MANAGEMENT/UID/ADDON", "n- /MANAGEMENT/UID/PACKAGE"}));
    EXPECT_EQ(ask("GET /MANAGEMENT/UID/EOLTEST.EolTestId"),
              "pr /MANAGEMENT/UID/EOLTEST.EolTestId=000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID/ADDON"),
              (Lines{"n- /MANAGEMENT/UID/ADDON/CECU", "n- /MANAGEMENT/UID/ADDON/CIB",
                     "n- /MANAGEMENT/UID/ADDON/ZRCPHALF1", "n- /MANAGEMENT/UID/ADDON/ZRCPHALF2",
                     "n- /MANAGEMENT/UID/ADDON/ZRCPHALF3", "n- /MANAGEMENT/UID/ADDON/RESERVED",
                     "n- /MANAGEMENT/UID/ADDON/PWRCOMBINER", "n- /MANAGEMENT/UID/ADDON/POEPDB1",
                     "n- /MANAGEMENT/UID/ADDON/POEPDB2"}));
    EXPECT_EQ(ask("GET /MANAGEMENT/UID/ADDON/POEPDB2.Name"),
              "pr /MANAGEMENT/UID/ADDON/POEPDB2.Name=POE Power Distributor");
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID/ADDON/POEPDB1.*"),
              (Lines{"pr /MANAGEMENT/UID/ADDON/POEPDB1.PartNumber=42 ",
                     "pr /MANAGEMENT/UID/ADDON/POEPDB1.SerialNumber=",
                     "pr /MANAGEMENT/UID/ADDON/POEPDB1.HwVersion=V00_AAAA",
                     "pr /MANAGEMENT/UID/ADDON/POEPDB1.Name=POE Power Distributor"}));
}

// A list whose count and lengths run past the EEPROM ends where it stops
// making sense; the rest of the branch and the daemon are unharmed.
TEST_F(IdentityTest, ACorruptOptionListEndsTheWalk)
{
    std::vector<uint8_t> testId(16, 0xAB);
    IdentityRecordImage image;
    image.addOption(20, 0, testId);
    std::vector<uint8_t> bytes = image.bytes();
    bytes[IdentityRecordImage::kOptionCountOffset] = 200;
    // The second header claims 65535 bytes of data.
    bytes.insert(bytes.end(), {1, 9, 0xFF, 0xFF});
    writeImage(bytes);
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID"),
              (Lines{"n- /MANAGEMENT/UID/MACADDRESS", "n- /MANAGEMENT/UID/EOLTEST",
                     "n- /MANAGEMENT/UID/PACKAGE"}));
    EXPECT_EQ(ask("GET /.SerialNumber"), "pr /.SerialNumber=A1B2C3");
}

}  // namespace
