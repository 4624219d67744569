/*
 * Writes small packages to disk and checks which firmware files a ProductHandler lists from them.
 * The fixture's tests write a board file and then ask a new handler, which joins three sources:
 * titles, paths and remote names from the board file, versions from the version file, and lengths
 * from the images themselves. An entry that cannot be used is left out while the others stay, and
 * faults are looked for in the captured log. Of the cases here, only a missing board file comes
 * back as an error code. The last test needs no package and checks the choice among local paths
 * alone.
 */
#include "update/PartNumberXmlParser.h"
#include "update/ProductHandler.h"

#include "app/LogCapture.h"
#include "update/TestPackage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Decides the name of the board file, 73400000.xml in the boards folder.
constexpr unsigned long long kPartNumber = 73400000;

// Only the major number varies, so the version of a listed file tells which entry it came from:
// major 3 comes back as v3.0.0b1, with the rc number after the b.
std::string versionEntry(const std::string& name, int major)
{
    return "<file><name>" + name + "</name><firmwareVersion><version><major>" +
           std::to_string(major) +
           "</major><minor>0</minor><hotfix>0</hotfix><rc>1</rc></version></firmwareVersion></"
           "file>";
}

std::string fileElement(const std::string& title, const std::string& paths,
                        const std::string& remoteName, const std::string& extra = "")
{
    return "<file><title>" + title + "</title>" + paths + "<remoteName>" + remoteName +
           "</remoteName>" + extra + "</file>";
}

class ProductHandlerTest : public ::testing::Test
{
protected:
    ProductHandlerTest()
    {
        package_.writeVersion(
            "<packageVersion><version><major>2</major><minor>0</minor><hotfix>0</hotfix>"
            "<rc>1</rc></version></packageVersion>" +
            versionEntry("app.bin", 3) + versionEntry("app_v12.bin", 4));
        // The two images differ in size so that a length tells which of them was measured.
        package_.write("images/app.bin", std::string(1000, 'a'));
        package_.write("images/app_v12.bin", std::string(2000, 'b'));
    }

    // Builds a new handler for each call, so a test can change the package and ask again without
    // an earlier handler's state coming into it.
    ProductHandler handler() const
    {
        return ProductHandler(kPartNumber, package_.folder(), package_.versionFile(),
                              package_.boards());
    }
    // Reaches below the handler, to the entries as read from the board file before unusable ones
    // are dropped.
    PartNumberXmlParser parser() const
    {
        return PartNumberXmlParser(package_.boardFile(kPartNumber), package_.versionFile(),
                                   package_.folder());
    }

    // Counts run on through a test, over each handler it makes, so an expected count is the total
    // up to that point.
    LogCapture log_;
    TestPackage package_;
};

TEST_F(ProductHandlerTest, ChoosesTheLocalPathOfTheBoardsHardwareVersion)
{
    // The first of the two V12_AAA paths must win; the later one names an image that is never
    // written.
    package_.writeBoard(
        kPartNumber,
        "<productName>IO-Board</productName><fileSets><update>" +
            fileElement("Application",
                        "<localPath hwVersion=\"V12_AAA\">images/app_v12.bin"
                        "</localPath><localPath>images/app.bin</localPath>"
                        "<localPath hwVersion=\"V12_AAA\">images/other.bin"
                        "</localPath>",
                        "cpu_application.bin",
                        "<startAddress>0x08000000</startAddress>"
                        "<eraseBeforeUpload>1</eraseBeforeUpload>") +
            fileElement("Only V13", "<localPath hwVersion=\"V13_AAA\">x</localPath>", "v13.bin") +
            "</update></fileSets>");

    // What the application update asks for a board of V12_AAAA.
    auto list = handler().getUpdateFirmwareList("V12_AAA");
    EXPECT_EQ(0u, list.second.getLastError());
    // The V13 file is left out because it has neither a path for V12_AAA nor one without a
    // version.
    ASSERT_EQ(1u, list.first.files.size());
    // Refers into list, so it must not be used once list is assigned again below.
    const FirmwareFileDescriptor& v12 = list.first.files[0];
    EXPECT_EQ("images/app_v12.bin", v12.localPath);
    EXPECT_EQ("Application", v12.title);
    EXPECT_EQ("cpu_application.bin", v12.remoteName);
    EXPECT_EQ("0x08000000", v12.startAddress);
    EXPECT_TRUE(v12.eraseBeforeUpload);
    // The version entry is found by the file name of the local path, app_v12.bin. The remote name
    // would not do, as cpu_application.bin has no entry in the version file.
    EXPECT_EQ("v4.0.0b1", v12.firmwareVersion.toString());
    EXPECT_STREQ("Application", v12.firmwareVersion.getFirmwareName());
    EXPECT_EQ(2000u, v12.firmwareVersion.getLength());
    EXPECT_EQ("v0.0.0b0", v12.remoteFirmwareVersion.toString());
    EXPECT_EQ(2, list.first.packageVersion.getMajorVersion());
    EXPECT_EQ(1, list.first.packageVersion.getRcNumber());

    // An empty hardware version takes the path without an hwVersion attribute, and with it the
    // other version entry and the other length.
    list = handler().getUpdateFirmwareList("");
    ASSERT_EQ(1u, list.first.files.size());
    EXPECT_EQ("images/app.bin", list.first.files[0].localPath);
    EXPECT_EQ("v3.0.0b1", list.first.files[0].firmwareVersion.toString());
    EXPECT_EQ(1000u, list.first.files[0].firmwareVersion.getLength());

    EXPECT_EQ("IO-Board", handler().getProductName().first);
}

TEST_F(ProductHandlerTest, ReadsEachSetAndEveryFileOfIt)
{
    // In a POSIX file name the backslash is an ordinary character, so this is a file of its own,
    // three bytes long, and not the one in the images folder.
    package_.write("images\\app.bin", "xyz");
    // The update set comes in two elements with another set between them, and the files of both
    // must end up in one list, in the order of the board file.
    package_.writeBoard(
        kPartNumber,
        "<fileSets><update>" +
            fileElement("A", "<localPath>images/app.bin</localPath>", "a.bin",
                        "<eraseBeforeUpload>0</eraseBeforeUpload>") +
            "<note/>" + fileElement("NoRemote", "<localPath>images/app.bin</localPath>", "") +
            "</update><firmwareUpdaterUpdateEthernet>" +
            fileElement("Stage", "<localPath>images/app.bin</localPath>", "fwu_stage.bin") +
            "</firmwareUpdaterUpdateEthernet><update>" +
            fileElement("B", "<localPath>images\\app.bin</localPath>", "b.bin",
                        "<eraseBeforeUpload>true</eraseBeforeUpload>") +
            fileElement("Missing image", "<localPath>images/none.bin</localPath>", "c.bin") +
            "<file><title>No remote name</title><localPath>images/app.bin</localPath></file>"
            "</update></fileSets>");

    const auto raw = parser().getUpdateFileSet();
    // Every file element is listed, the incomplete one as an empty entry.
    ASSERT_EQ(5u, raw.files.size());
    // The title is lost as well, though the element has one: without a remoteName the whole entry
    // stays blank.
    EXPECT_TRUE(raw.files[4].title.empty());
    EXPECT_TRUE(raw.files[4].localPaths.empty());

    const auto list = handler().getUpdateFirmwareList("");
    EXPECT_EQ(0u, list.second.getLastError());
    // Five entries become three: NoRemote has an empty remote name, and the last entry is the
    // blank one.
    ASSERT_EQ(3u, list.first.files.size());
    EXPECT_EQ("A", list.first.files[0].title);
    EXPECT_FALSE(list.first.files[0].eraseBeforeUpload);
    EXPECT_EQ("", list.first.files[0].startAddress);
    // Both separators name the same version-file entry.
    EXPECT_EQ("B", list.first.files[1].title);
    EXPECT_EQ("v3.0.0b1", list.first.files[0].firmwareVersion.toString());
    EXPECT_EQ("v3.0.0b1", list.first.files[1].firmwareVersion.toString());
    // The text "true" does not count as set, while the 1 in the test above does.
    EXPECT_FALSE(list.first.files[1].eraseBeforeUpload);
    // The three bytes of the file with the backslash in its name: the version entry is shared, but
    // the length is taken from the path as written.
    EXPECT_EQ(3u, list.first.files[1].firmwareVersion.getLength());
    // An image that is not there keeps its entry, without a length.
    EXPECT_EQ("Missing image", list.first.files[2].title);
    EXPECT_FALSE(list.first.files[2].firmwareVersion.hasLength());

    const auto stage = handler().getFirmwareUpdaterUpdateEthernetFirmwareList("");
    ASSERT_EQ(1u, stage.first.files.size());
    EXPECT_EQ("fwu_stage.bin", stage.first.files[0].remoteName);
    // A set the board file does not have gives an empty list.
    EXPECT_TRUE(handler().getProductionFirmwareList("").first.files.empty());
    EXPECT_TRUE(handler().getFirmwareUpdaterUpdateFirmwareList("").first.files.empty());
    EXPECT_EQ("n/a", handler().getProductName().first);
}

TEST_F(ProductHandlerTest, AnswersCodeTwoWithoutABoardFile)
{
    const auto list = handler().getUpdateFirmwareList("");
    EXPECT_EQ(ProductHandler::kNotExists, list.second.getLastError());
    EXPECT_TRUE(list.first.files.empty());
    const auto name = handler().getProductName();
    EXPECT_EQ(ProductHandler::kNotExists, name.second.getLastError());
    // Empty because there is no file to read; a board file without a productName gives "n/a"
    // instead.
    EXPECT_EQ("", name.first);
    EXPECT_EQ(package_.boards() + "/73400000.xml", handler().getBoardFilePath());
}

TEST_F(ProductHandlerTest, LogsABoardFileThatDoesNotLoadAndListsNothing)
{
    package_.write(package_.boardFile(kPartNumber), "<board><fileSets><update></board>");
    const auto list = handler().getUpdateFirmwareList("");
    // The code stays 0 because the file exists. A caller cannot tell a file that does not load
    // from one that lists nothing by the code; the log has the difference.
    EXPECT_EQ(0u, list.second.getLastError());
    EXPECT_TRUE(list.first.files.empty());
    EXPECT_EQ(1, log_.count("FileSetParser"));
    EXPECT_EQ(1, log_.count(";ParseError;0x00000000;Start-end tags mismatch at "));

    const auto name = handler().getProductName();
    EXPECT_EQ(0u, name.second.getLastError());
    EXPECT_EQ("n/a", name.first);
    EXPECT_EQ(1, log_.count(";VersionXml;"));
}

// Not as the parser has it ("Could not allocate memory at 0."): a folder
// where a file of the package should be is said to be one.
TEST_F(ProductHandlerTest, LogsAFolderInPlaceOfAPackageFileAsOne)
{
    std::filesystem::create_directory(package_.boardFile(kPartNumber));
    EXPECT_TRUE(handler().getUpdateFirmwareList("").first.files.empty());
    std::remove(package_.versionFile().c_str());
    std::filesystem::create_directory(package_.versionFile());
    // A version file that cannot be read gives the same package version as a default-built one.
    EXPECT_TRUE(PbUid2::PbPackageVersion() == parser().getPackageVersion());
    EXPECT_EQ(1, log_.count(";ParseError;0x00000000;" + package_.boardFile(kPartNumber) +
                            ": is a directory."));
    EXPECT_EQ(1,
              log_.count(";VersionXml;0x00000000;" + package_.versionFile() + ": is a directory."));
    EXPECT_EQ(0, log_.count("Could not allocate memory"));
}

TEST_F(ProductHandlerTest, DropsFilesThatCouldReachOutsideThePackage)
{
    // The process id in the folder's name keeps runs at the same time apart.
    const std::string outside = package_.write(
        bxr::SystemRoot::get() + "/outside-" + std::to_string(getpid()) + "/secret", "secret");
    std::filesystem::create_directory_symlink(std::filesystem::path(outside).parent_path(),
                                              package_.folder() + "/linked");
    // The first six have a bad local path with a good remote name, the other six the reverse. The
    // rule is stricter than where a path ends: images\..\x would end inside the package and a..bin
    // has no separator, yet both are dropped. A missing image alone would keep its entry, as shown
    // above, so it is the path that is refused.
    const struct
    {
        const char* localPath;
        const char* remoteName;
    } unsafe[] = {
        {"/etc/shadow", "a.bin"},
        {"\\etc\\shadow", "a.bin"},
        {"images/../../secret", "a.bin"},
        {"images\\..\\x", "a.bin"},
        {"..", "a.bin"},
        {"linked/secret", "a.bin"},
        {"images/app.bin", "../../etc/passwd"},
        {"images/app.bin", "dir/a.bin"},
        {"images/app.bin", "dir\\a.bin"},
        {"images/app.bin", "a..bin"},
        {"images/app.bin", "a\tb"},
        {"images/app.bin", ""},
    };
    const std::string boardFile = package_.boardFile(kPartNumber);
    // The log is not cleared between rounds, so the expected count grows by one each time. A
    // second handler call in the loop would log again and upset it.
    int dropped = 0;
    for (const auto& c : unsafe) {
        // The good entry shows that a refusal costs the bad entry alone, and that a single dot in
        // a path is accepted.
        package_.writeBoard(
            kPartNumber,
            "<fileSets><update>" +
                fileElement("bad", std::string("<localPath>") + c.localPath + "</localPath>",
                            c.remoteName) +
                fileElement("good", "<localPath>images/./app.bin</localPath>", "app.bin") +
                "</update></fileSets>");
        const auto list = handler().getUpdateFirmwareList("");
        ASSERT_EQ(1u, list.first.files.size()) << c.localPath << " " << c.remoteName;
        EXPECT_EQ("good", list.first.files[0].title);
        // One line each, naming the board file.
        EXPECT_EQ(++dropped, log_.count(";FileSet;0x00000000;" + boardFile + ": "))
            << c.localPath << " " << c.remoteName;
    }
    std::filesystem::remove_all(std::filesystem::path(outside).parent_path());
}

TEST_F(ProductHandlerTest, DropsAnImageTooLargeForItsLength)
{
    const std::string image = package_.write("images/huge.bin", "");
    // The size is 2^32, one byte more than 32 bits can hold; cut down to 32 bits, the length would
    // read as 0.
    std::filesystem::resize_file(image, 0x100000000ULL);  // sparse: no space taken
    package_.writeBoard(kPartNumber,
                        "<fileSets><update>" +
                            fileElement("Huge", "<localPath>images/huge.bin</localPath>", "h.bin") +
                            fileElement("Small", "<localPath>images/app.bin</localPath>", "s.bin") +
                            "</update></fileSets>");
    const auto list = handler().getUpdateFirmwareList("");
    ASSERT_EQ(1u, list.first.files.size());
    EXPECT_EQ("Small", list.first.files[0].title);
    EXPECT_EQ(1, log_.count("images/huge.bin is too large"));
}

TEST(ChooseLocalPathTest, PrefersTheExactHardwareVersionThenThePathWithoutOne)
{
    // The empty key stands for the path without an hwVersion.
    const std::map<std::string, std::string> both = {{"A", "a.bin"}, {"", "any.bin"}};
    EXPECT_EQ("a.bin", ProductHandler::chooseLocalPath(both, "A"));
    EXPECT_EQ("any.bin", ProductHandler::chooseLocalPath(both, "B"));
    EXPECT_EQ("any.bin", ProductHandler::chooseLocalPath(both, ""));
    // With no exact match and no path to fall back on the answer is empty, which is how a file for
    // other hardware comes to be left out of a list.
    EXPECT_EQ("", ProductHandler::chooseLocalPath({{"A", "a.bin"}}, "B"));
}

}  // namespace
