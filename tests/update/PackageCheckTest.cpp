// Whether a package can be read for an update, over packages the tests
// write: what a step would read as empty values is a fault that names its
// file, and a package the readers take whole passes.
#include "update/PackageCheck.h"

#include "sim/DemoPackage.h"
#include "update/TestPackage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A version text that passes, kept as sibling elements so that a test can append further entries.
// Of the images, app.bin alone has an entry; the passing test below lists the V12 and stage images
// too and still finds no fault in the board file.
constexpr const char* kVersionFile =
    "<packageVersion><version><major>2</major><minor>0</minor><hotfix>0</hotfix><rc>1</rc>"
    "</version></packageVersion>"
    "<file><name>app.bin</name><firmwareVersion><version><major>3</major><minor>0</minor>"
    "<hotfix>0</hotfix><rc>1</rc></version></firmwareVersion></file>";

// The paths go in as ready XML, so a case can give several localPath elements, an hwVersion
// attribute or no path at all. Nothing is escaped, which lets a remote name carry a character
// reference.
std::string fileElement(const std::string& paths, const std::string& remoteName = "app.bin")
{
    return "<file><title>T</title>" + paths + "<remoteName>" + remoteName + "</remoteName></file>";
}

std::string localPath(const std::string& path)
{
    return "<localPath>" + path + "</localPath>";
}

// A board file with the given sets, and the updater's set an update needs
// beside the application's.
std::string boardWith(const std::string& sets)
{
    return "<board><fileSets>" + sets + "</fileSets></board>";
}

// A sound updater set. Cases about the update set that ask for both sets put this one beside it,
// so that the fault found is that of the update set.
const std::string kStageSet = "<firmwareUpdaterUpdateEthernet>" +
                              fileElement(localPath("images/stage.bin"), "stage.bin") +
                              "</firmwareUpdaterUpdateEthernet>";

std::string updateSet(const std::string& files)
{
    return "<update>" + files + "</update>";
}

// Members are built in the order declared, so package_ must stay ahead of check_, which takes its
// paths. check_ exists before the constructor body writes any file; the files are read at each
// call, so a test can rewrite one and ask the same check_ again.
class PackageCheckTest : public ::testing::Test
{
protected:
    PackageCheckTest()
    {
        package_.writeVersion(kVersionFile);
        package_.write("images/app.bin", "app");
        package_.write("images/app_v12.bin", "app for V12");
        package_.write("images/stage.bin", "stage");
        // Exists with no bytes, so that an empty image and a missing one can be told apart by
        // their faults.
        package_.write("images/empty.bin", "");
        // A folder of the package that is a link to one outside it.
        package_.write(outside_.file("secret.bin"), "secret");
        // By its text, images/linked/secret.bin lies inside the package, and the file exists, so
        // its case is caught only if the link is resolved. The link comes after the writes above
        // because creating it does not create the images folder.
        std::filesystem::create_directory_symlink(outside_.path(),
                                                  package_.folder() + "/images/linked");
    }
    // Returns an empty string when nothing is wrong. Sets not named in the argument are not held
    // against the board file, so a case has to name the set whose fault it expects.
    std::string boardFault(const std::vector<std::string>& sets = {"update"}) const
    {
        return check_.findBoardFileFault(package_.boardFile(kPartNumber), sets);
    }

    static constexpr unsigned long long kPartNumber = 73405501;
    TemporaryDirectory outside_;
    TestPackage package_;
    PackageCheck check_{package_.folder(), package_.versionFile()};
};

TEST_F(PackageCheckTest, APackageTheReadersTakeWholePasses)
{
    // Three things here would be faults if they counted: the second V12_AAA path leaves the
    // package, the note is no file element, and the production set lists an image that is never
    // written. The last goes unnoticed because production is not among the sets asked for below.
    package_.writeBoard(
        kPartNumber,
        "<fileSets><update>" +
            fileElement("<localPath hwVersion=\"V12_AAA\">images/app_v12.bin</localPath>"
                        "<localPath>images/app.bin</localPath>"
                        // The readers keep the first path of a hardware version.
                        "<localPath hwVersion=\"V12_AAA\">../unused.bin</localPath>") +
            // Not a file element: the readers skip it.
            "<note/></update>" + kStageSet + "<production>" +
            fileElement(localPath("images/only-in-production.bin")) + "</production></fileSets>");
    EXPECT_EQ("", check_.findVersionFileFault());
    EXPECT_EQ("", boardFault({"update", "firmwareUpdaterUpdateEthernet"}));
}

TEST_F(PackageCheckTest, TheDemoPackagePassesForEveryBoardAndTheDeadRevive)
{
    TestPackage demo;
    ASSERT_TRUE(sim::DemoPackage::write(demo.folder()));
    const PackageCheck check(demo.folder(), demo.versionFile());
    EXPECT_EQ("", check.findVersionFileFault());
    for (unsigned long long partNumber : {73405501ULL, 73405502ULL, 73405512ULL}) {
        EXPECT_EQ("", check.findBoardFileFault(demo.boardFile(partNumber),
                                               {"firmwareUpdaterUpdateEthernet", "update"}))
            << partNumber;
    }
    // This board is checked for its production set alone; the two update sets are not asked of it.
    EXPECT_EQ("", check.findBoardFileFault(demo.boardFile(73400000), {"production"}));
}

// Each fault the readers would read as no file, or drop, leaving a step
// with nothing to write or the board without an image.
TEST_F(PackageCheckTest, EachFaultNamesItsFile)
{
    const std::string board = package_.boardFile(kPartNumber);
    const std::string app = fileElement(localPath("images/app.bin"));
    const std::vector<std::string> both = {"firmwareUpdaterUpdateEthernet", "update"};
    struct Case
    {
        const char* name;
        std::string boardFile;  // "" leaves none
        std::vector<std::string> sets;
        // The start of the expected message. Texts that end in "at" stop short of the position
        // that follows, so a case does not depend on offsets in its XML.
        std::string fault;
    };
    // One message comes back for a whole board file, so each case holds one fault. A path may
    // climb with either separator: images\..\..\x.bin goes down one folder and up two, ending one
    // above the package. The cases for another hardware put a sound path beside the bad one, which
    // a check of the path without a version would miss. The control character reaches the check as
    // a real line feed, since the parser resolves the reference.
    const Case cases[] = {
        {"no board file", "", {"update"}, board + ": no such file"},
        {"board file cut short",
         "<board><fileSets><update>",
         {"update"},
         board + ": Start-end tags mismatch at "},
        {"no file sets",
         "<board><productName>X</productName></board>",
         {"update"},
         board + ": no board/fileSets element"},
        {"image missing",
         boardWith(updateSet(fileElement(localPath("images/gone.bin")))),
         {"update"},
         board + ": image images/gone.bin is not in the package"},
        // Every hardware version's image: the board's is not known yet.
        {"another hardware's image missing",
         boardWith(updateSet(app) + "<firmwareUpdaterUpdateEthernet>" +
                   fileElement(localPath("images/app.bin") +
                               "<localPath hwVersion=\"V13_AAA\">images/v13.bin</localPath>") +
                   "</firmwareUpdaterUpdateEthernet>"),
         {"update", "firmwareUpdaterUpdateEthernet"},
         board + ": image images/v13.bin is not in the package"},
        {"a folder for an image",
         boardWith(updateSet(fileElement(localPath("images")))),
         {"update"},
         board + ": image images is not in the package"},
        {"an empty image",
         boardWith(updateSet(fileElement(localPath("images/empty.bin")))),
         {"update"},
         board + ": image images/empty.bin is empty"},
        {"an empty update set", boardWith(kStageSet + "<update></update>"), both,
         board + ": set update lists no file"},
        {"a set of no file element", boardWith(kStageSet + updateSet("<note/>")), both,
         board + ": set update lists no file"},
        {"no update set", boardWith(kStageSet), both, board + ": set update is missing"},
        {"no updater set", boardWith(updateSet(app)), both,
         board + ": set firmwareUpdaterUpdateEthernet is missing"},
        {"an updater path outside the package",
         boardWith("<firmwareUpdaterUpdateEthernet>" +
                   fileElement(localPath("/etc/hostname"), "stage.bin") +
                   "</firmwareUpdaterUpdateEthernet>" + updateSet(app)),
         both, board + ": local path /etc/hostname leaves the package folder"},
        {"a path up and out",
         boardWith(kStageSet + updateSet(fileElement(localPath("../../../etc/hostname")))), both,
         board + ": local path ../../../etc/hostname leaves the package folder"},
        {"a path up with the other separator",
         boardWith(updateSet(fileElement(localPath("images\\..\\..\\x.bin")))),
         {"update"},
         board + ": local path images\\..\\..\\x.bin leaves the package folder"},
        {"a path through a link out",
         boardWith(updateSet(fileElement(localPath("images/linked/secret.bin")))),
         {"update"},
         board + ": local path images/linked/secret.bin leaves the package folder"},
        {"another hardware's path outside",
         boardWith(updateSet(fileElement(localPath("images/app.bin") +
                                         "<localPath hwVersion=\"V13_AAA\">/x</localPath>"))),
         {"update"},
         board + ": local path /x leaves the package folder"},
        {"an empty local path",
         boardWith(updateSet(fileElement("<localPath hwVersion=\"V12_AAA\"></localPath>"))),
         {"update"},
         board + ": file of set update has an empty localPath at "},
        {"no remote name",
         boardWith(kStageSet +
                   updateSet("<file><title>T</title>" + localPath("images/app.bin") + "</file>")),
         both, board + ": file of set update has no remoteName at "},
        {"no title",
         boardWith(updateSet("<file>" + localPath("images/app.bin") +
                             "<remoteName>a.bin</remoteName></file>")),
         {"update"},
         board + ": file of set update has no title at "},
        {"no local path",
         boardWith(updateSet("<file><title>T</title><remoteName>a.bin</remoteName></file>")),
         {"update"},
         board + ": file of set update has no localPath at "},
        {"an empty remote name",
         boardWith(updateSet(fileElement(localPath("images/app.bin"), ""))),
         {"update"},
         board + ": file of set update has an empty remoteName at "},
        {"a remote name up a folder",
         boardWith(kStageSet + updateSet(fileElement(localPath("images/app.bin"), "../x.bin"))),
         both, board + ": remote name ../x.bin is not a plain file name"},
        {"a remote name in a folder",
         boardWith(updateSet(fileElement(localPath("images/app.bin"), "a\\b.bin"))),
         {"update"},
         board + ": remote name a\\b.bin is not a plain file name"},
        {"a remote name of a control character, shown as one",
         boardWith(updateSet(fileElement(localPath("images/app.bin"), "a&#10;b"))),
         {"update"},
         board + ": remote name a?b is not a plain file name"},
        {"the folder itself for a remote name",
         boardWith(updateSet(fileElement(localPath("images/app.bin"), "."))),
         {"update"},
         board + ": remote name . is not a plain file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a case with no text would be checked against the file of the round before.
        // When there is nothing to remove the call just fails, and its result is not needed.
        std::remove(board.c_str());
        if (!c.boardFile.empty()) {
            package_.write(board, c.boardFile);
        }
        const std::string fault = boardFault(c.sets);
        // A search back from position 0 can match only at the start, so this asks whether the
        // fault begins with the expected text.
        EXPECT_EQ(0u, fault.rfind(c.fault, 0)) << fault;
    }
    // A folder for the board file.
    std::remove(board.c_str());
    // The last case left a file at this path, which has to go before a folder can take the name.
    // The message is compared whole, as it has no position in it.
    std::filesystem::create_directory(board);
    EXPECT_EQ(board + ": is a directory", boardFault());
}

// One path goes through five states: sound, a bad number, cut short, missing and a folder. Each
// step builds on what the one before left on disk.
TEST_F(PackageCheckTest, AVersionFileIsReadAsTheReadersReadIt)
{
    const std::string file = package_.versionFile();
    EXPECT_EQ("", check_.findVersionFileFault());

    package_.writeVersion(std::string(kVersionFile) +
                          "<file><name>b.bin</name><firmwareVersion>"
                          "<version><major>x</major></version>"
                          "</firmwareVersion></file>");
    pugi::xml_document document;
    // The loader is called directly to see both of its results, the fault and the document. After
    // a fault the document must be empty, so that a caller cannot go on with values that were
    // refused.
    std::string fault = PackageCheck::loadVersionFile(file, &document);
    EXPECT_EQ(0u, fault.rfind(file + ": major \"x\" is not a number from 0 to 255 at ", 0))
        << fault;
    EXPECT_EQ('.', fault.back());
    // Nothing of it is left to read.
    EXPECT_FALSE(document.first_child());
    EXPECT_EQ(fault, check_.findVersionFileFault());

    package_.write("version.xml", "<package><packageVersion>");
    fault = check_.findVersionFileFault();
    // The parser's own wording is left open; the message is held to the file's name in front and a
    // position after it.
    EXPECT_EQ(0u, fault.rfind(file + ": ", 0)) << fault;
    EXPECT_NE(std::string::npos, fault.find(" at ")) << fault;

    std::remove(file.c_str());
    EXPECT_EQ(file + ": no such file", check_.findVersionFileFault());
    // Not the parser's "Could not allocate memory at 0.".
    std::filesystem::create_directory(file);
    EXPECT_EQ(file + ": is a directory", check_.findVersionFileFault());
}

TEST(PackageCheckPartNumberTest, ReadsOnlyADecimalNumber)
{
    struct Case
    {
        const char* text;
        bool read;
        uint64_t number;
    };
    // The two long numbers stand on either side of the 64-bit limit: 2^64 - 1 is read, and one
    // more must be refused rather than wrap round to 0. Spaces around the digits are passed over,
    // but spaces alone are no number, and neither are digits followed by other text.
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
        // What a refused text leaves in the output is left open, so the number is compared only
        // after a successful read.
        if (c.read) {
            EXPECT_EQ(c.number, number) << c.text;
        }
    }
}

}  // namespace
