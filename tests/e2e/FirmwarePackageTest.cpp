// A controller reads which firmware package the chassis carries: the
// branch /MANAGEMENT/UID/PACKAGE, built from the package's version file at
// start-up.
#include "CoreSession.h"
#include "sim/DemoPackage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Tests that need their own package write its version file first and only then call startDaemon(),
// since a file written later would miss the start-up read. After that they compare whole replies,
// so an extra, missing or reordered line fails as well.
class FirmwarePackageTest : public CoreSession
{
protected:
    // Creating the folder is harmless when it already exists, and opening the stream replaces an
    // earlier version file. The temporary stream is closed at the end of its statement, so the
    // content is on disk before the caller starts the daemon.
    void writeVersionFile(const std::string& content)
    {
        const std::string folder = core_.sandbox() + "/var/ioBoardFirmwares";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/version.xml") << content;
    }
};

TEST_F(FirmwarePackageTest, ThePackageNodeShowsTheVersionFileAndRefusesChanges)
{
    writeVersionFile(
        "<?xml version=\"1.0\"?>\n<package><packageVersion>"
        "<version><major>1</major><minor>2</minor><hotfix>3</hotfix></version>"
        "<date><year>2020</year><month>3</month><day>5</day><hour>9</hour><minute>7</minute></date>"
        "<versionControlSystem><type>git_hash</type><value>5a3f</value></versionControlSystem>"
        "</packageVersion><file><name>io_board-fw.bin</name><firmwareVersion><version>"
        "<major>1</major><minor>2</minor><hotfix>3</hotfix><rc>4</rc></version>"
        "<versionControlSystem><type>GIT_HASH</type><value>5a3f</value></versionControlSystem>"
        "</firmwareVersion></file></package>\n");
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    // The date comes out day first and without padding: day 5, month 3, 9:07 reads 5/3/2020 9:7.
    // Reference and BuildJob have no element in the file, yet are listed with empty values.
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID/PACKAGE.*"),
              (Lines{"pr /MANAGEMENT/UID/PACKAGE.Version=v1.2.3b",
                     "pr /MANAGEMENT/UID/PACKAGE.Updated=5/3/2020 9:7",
                     "pr /MANAGEMENT/UID/PACKAGE.Vcs=5a3f", "pr /MANAGEMENT/UID/PACKAGE.Reference=",
                     "pr /MANAGEMENT/UID/PACKAGE.BuildJob="}));
    // The node name is the file name in capitals without its punctuation: io_board-fw.bin becomes
    // IOBOARDFWBIN. Description keeps the original spelling.
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID/PACKAGE"),
              Lines{"n- /MANAGEMENT/UID/PACKAGE/IOBOARDFWBIN"});
    EXPECT_EQ(ask("GET /MANAGEMENT/UID/PACKAGE/IOBOARDFWBIN.Description"),
              "pr /MANAGEMENT/UID/PACKAGE/IOBOARDFWBIN.Description=io_board-fw.bin");
    // A file's Vcs carries its type as a prefix, while the package's own Vcs above is the bare
    // value.
    EXPECT_EQ(ask("GET /MANAGEMENT/UID/PACKAGE/IOBOARDFWBIN.Vcs"),
              "pr /MANAGEMENT/UID/PACKAGE/IOBOARDFWBIN.Vcs=GIT: 5a3f");
    EXPECT_EQ(ask("SET /MANAGEMENT/UID/PACKAGE.Version=x"),
              "pE /MANAGEMENT/UID/PACKAGE.Version %E007: Access denied");
    // Read again to show that the refused SET left the value as it was.
    EXPECT_EQ(ask("GET /MANAGEMENT/UID/PACKAGE.Version"),
              "pr /MANAGEMENT/UID/PACKAGE.Version=v1.2.3b");
}

TEST_F(FirmwarePackageTest, ABrokenVersionFileLeavesThePackageNodeEmpty)
{
    // The elements are never closed, so this fails as XML before any value is looked at.
    writeVersionFile("<package><packageVersion>");
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID/PACKAGE.*"), Lines{});
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID/PACKAGE"), Lines{});
    EXPECT_TRUE(core_.awaitLoggedTimes(
        "3;VersionXml;0x00000000;" + core_.sandbox() + "/var/ioBoardFirmwares/version.xml: ", 1));
    // The daemon goes on serving.
    EXPECT_EQ(ask("GET /.ProductName"), "pr /.ProductName=ZARN-QD24K");
}

// A version that is no number shows no version at all ("vx.-1.b" would
// read as one), and the log says which file and where.
TEST_F(FirmwarePackageTest, AVersionThatIsNoNumberLeavesThePackageNodeEmptyAndIsSaid)
{
    // Well-formed this time, so the value check has to refuse it. The file entry is there to show
    // that a bad package version also keeps the file nodes out.
    writeVersionFile(
        "<package><packageVersion><version><major>x</major><minor>-1</minor></version>"
        "</packageVersion><file><name>a.bin</name></file></package>");
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID/PACKAGE.*"), Lines{});
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID/PACKAGE"), Lines{});
    EXPECT_TRUE(
        core_.awaitLoggedTimes("3;VersionXml;0x00000000;" + core_.sandbox() +
                                   "/var/ioBoardFirmwares/version.xml: major \"x\" is not a number "
                                   "from 0 to 255 at ",
                               1));
}

TEST_F(FirmwarePackageTest, AFreshSandboxCarriesTheDemoPackage)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    // The version follows the demo package's constant, but the node names below are spelled out
    // and must change with its files.
    EXPECT_EQ(
        ask("GET /MANAGEMENT/UID/PACKAGE.Version"),
        std::string("pr /MANAGEMENT/UID/PACKAGE.Version=") + sim::DemoPackage::kPackageVersion);
    EXPECT_EQ(client_->request("GET /MANAGEMENT/UID/PACKAGE"),
              (Lines{"n- /MANAGEMENT/UID/PACKAGE/CPUAPPLICATIONBIN",
                     "n- /MANAGEMENT/UID/PACKAGE/FIRMWAREUPDATERBIN",
                     "n- /MANAGEMENT/UID/PACKAGE/FIRMWAREUPDATERSTAGEBIN"}));
}

}  // namespace
