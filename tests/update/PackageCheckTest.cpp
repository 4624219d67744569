// Whether a package can be read for an update, over packages the tests
// write: what a step would read as empty values is a fault that names its
// file, and a package the readers take whole passes.
#include "update/PackageCheck.h"

#include "update/TestPackage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kVersionFile =
    "<packageVersion><version><major>2</major><minor>0</minor><hotfix>0</hotfix><rc>1</rc>"
    "</version></packageVersion>"
    "<file><name>app.bin</name><firmwareVersion><version><major>3</major><minor>0</minor>"
    "<hotfix>0</hotfix><rc>1</rc></version></firmwareVersion></file>";

std::string fileElement(const std::string& paths, const std::string& remoteName = "app.bin")
{
    return "<file><title>T</title>" + paths + "<remoteName>" + remoteName + "</remoteName></file>";
}

class PackageCheckTest : public ::testing::Test
{
protected:
    PackageCheckTest()
    {
        package_.writeVersion(kVersionFile);
        package_.write("images/app.bin", "app");
        package_.write("images/app_v12.bin", "app for V12");
    }
    std::string boardFault(const std::vector<std::string>& sets = {"update"}) const
    {
        return check_.findBoardFileFault(package_.boardFile(kPartNumber), sets);
    }

    static constexpr unsigned long long kPartNumber = 73405501;
    TestPackage package_;
    PackageCheck check_{package_.folder(), package_.versionFile()};
};

TEST_F(PackageCheckTest, APackageTheReadersTakeWholePasses)
{
    package_.writeBoard(
        kPartNumber,
        "<fileSets><update>" +
            fileElement("<localPath hwVersion=\"V12_AAA\">images/app_v12.bin</localPath>"
                        "<localPath>images/app.bin</localPath>") +
            // Dropped by the readers, with their own line: no image to check.
            fileElement("<localPath>../outside.bin</localPath>") +
            "<file><title>No remote name</title><localPath>images/none.bin</localPath></file>"
            "</update><production>" +
            fileElement("<localPath>images/only-in-production.bin</localPath>") +
            "</production></fileSets>");
    EXPECT_EQ("", check_.findVersionFileFault());
    EXPECT_EQ("", boardFault({"update", "firmwareUpdaterUpdateEthernet"}));
}

TEST_F(PackageCheckTest, EachFaultNamesItsFile)
{
    const std::string board = package_.boardFile(kPartNumber);
    struct Case
    {
        const char* name;
        std::string boardFile;  // "" leaves none
        std::vector<std::string> sets;
        std::string fault;
    };
    const Case cases[] = {
        {"no board file", "", {"update"}, board + ": no such file"},
        {"board file cut short",
         "<board><fileSets><update>",
         {"update"},
         board + ": Start-end tags mismatch at "},
        {"image missing",
         "<board><fileSets><update>" + fileElement("<localPath>images/gone.bin</localPath>") +
             "</update></fileSets></board>",
         {"update"},
         board + ": image images/gone.bin is not in the package"},
        // Every hardware version's image: the board's is not known yet.
        {"another hardware's image missing",
         "<board><fileSets><firmwareUpdaterUpdateEthernet>" +
             fileElement("<localPath>images/app.bin</localPath>"
                         "<localPath hwVersion=\"V13_AAA\">images/v13.bin</localPath>") +
             "</firmwareUpdaterUpdateEthernet></fileSets></board>",
         {"update", "firmwareUpdaterUpdateEthernet"},
         board + ": image images/v13.bin is not in the package"},
        {"a folder for an image",
         "<board><fileSets><update>" + fileElement("<localPath>images</localPath>") +
             "</update></fileSets></board>",
         {"update"},
         board + ": image images is not in the package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(board.c_str());
        if (!c.boardFile.empty()) {
            package_.write(board, c.boardFile);
        }
        const std::string fault = boardFault(c.sets);
        EXPECT_EQ(0u, fault.rfind(c.fault, 0)) << fault;
    }
}

TEST_F(PackageCheckTest, AVersionFileIsReadAsTheReadersReadIt)
{
    const std::string file = package_.versionFile();
    EXPECT_EQ("", check_.findVersionFileFault());

    package_.writeVersion(std::string(kVersionFile) +
                          "<file><name>b.bin</name><firmwareVersion>"
                          "<version><major>x</major></version>"
                          "</firmwareVersion></file>");
    pugi::xml_document document;
    std::string fault = PackageCheck::loadVersionFile(file, &document);
    EXPECT_EQ(0u, fault.rfind(file + ": major \"x\" is not a number from 0 to 255 at ", 0))
        << fault;
    EXPECT_EQ('.', fault.back());
    // Nothing of it is left to read.
    EXPECT_FALSE(document.first_child());
    EXPECT_EQ(fault, check_.findVersionFileFault());

    package_.write("version.xml", "<package><packageVersion>");
    fault = check_.findVersionFileFault();
    EXPECT_EQ(0u, fault.rfind(file + ": ", 0)) << fault;
    EXPECT_NE(std::string::npos, fault.find(" at ")) << fault;

    std::remove(file.c_str());
    EXPECT_EQ(file + ": no such file", check_.findVersionFileFault());
}

TEST(PackageCheckPartNumberTest, ReadsOnlyADecimalNumber)
{
    struct Case
    {
        const char* text;
        bool read;
        uint64_t number;
    };
    const Case cases[] = {
        {"73405501", true, 73405501},
        {" 73405501 ", true, 73405501},
        {"18446744073709551615", true, 18446744073709551615ULL},
        {"18446744073709551616", false, 0},
        {"", false, 0},
        {"  ", false, 0},
        {"-1", false, 0},
        {"7340x", false, 0},
        // A board's text must not lead the board file's path elsewhere.
        {"../../etc/passwd", false, 0},
        {"1/2", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t number = 0;
        EXPECT_EQ(c.read, PackageCheck::parsePartNumber(c.text, &number)) << c.text;
        if (c.read) {
            EXPECT_EQ(c.number, number) << c.text;
        }
    }
}

}  // namespace
