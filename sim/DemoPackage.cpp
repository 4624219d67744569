/*
 * Fills a folder with a small firmware package: version.xml at the top, one XML description per
 * board under boards, and one file of generated bytes per image under images. DemoPackage::write
 * makes the directories first, then passes each path and its finished content to writeMissing,
 * which leaves existing files alone. The tables kImages and kBoards drive the loops. No clock or
 * random source feeds the content, so each run produces the same bytes.
 */
#include "sim/DemoPackage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>

namespace sim {

namespace {

struct Image
{
    const char* name;
    unsigned int size;
};

// Both version.xml and the images folder are made from this table, but boardFile spells the names
// out again, so a renamed image has to change there too.
const Image kImages[] = {
    {"cpu_application.bin", 6144},
    {"firmware_updater.bin", 3072},
    {"firmware_updater_stage.bin", 3072},
};

struct BoardFile
{
    const char* partNumber;
    const char* productName;
};

// The part numbers the emulated board kinds report, and the one whose
// production set revives a board from its serial bootloader.
const BoardFile kBoards[] = {
    {"73405501", "ZARN-4IB"},
    {"73405502", "ZARN-4OB"},
    {"73405512", "ZARN-16LS"},
    {"73400000", "ZARN-IO"},
};

bool writeMissing(const std::string& path, const std::string& content)
{
    // An existing path counts as done whatever it holds, so a changed table or version reaches a
    // folder only once the old file is gone.
    if (::access(path.c_str(), F_OK) == 0) {
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out << content);
}

// Bytes that differ per image and from run to run not at all.
std::string imageBytes(const Image& image)
{
    std::string bytes(image.size, '\0');
    // The name is mixed in below as well as the size, because the two updater images are both 3072
    // bytes and would otherwise get identical content.
    uint32_t state = 0x2545F491u ^ image.size;
    for (const char* c = image.name; *c != '\0'; ++c) {
        state = state * 31u + static_cast<unsigned char>(*c);
    }
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a linear congruential generator repeat
        // after short periods.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// major, minor, hotfix and rc.
struct Version
{
    int major;
    int minor;
    int hotfix;
    int rc;
};

// kPackageVersion and kImageVersion, as the records hold them.
constexpr Version kPackage = {1, 4, 0, 17};
constexpr Version kImageBuilds = {2, 0, 0, 1};

std::string versionRecord(const char* element, const Version& version)
{
    return std::string("<") + element + "><version><major>" + std::to_string(version.major) +
           "</major><minor>" + std::to_string(version.minor) + "</minor><hotfix>" +
           std::to_string(version.hotfix) + "</hotfix><rc>" + std::to_string(version.rc) +
           "</rc></version>"
           "<date><year>2026</year><month>12</month><day>1</day><hour>9</hour>"
           "<minute>30</minute></date>"
           "<versionControlSystem><type>GIT_HASH</type><value>5a3f9c1e</value>"
           "</versionControlSystem>"
           "<buildJob><jobName>io-board-package</jobName><jobNumber>201</jobNumber></buildJob>"
           "<referenceName>release/2.0</referenceName></" +
           element + ">";
}

std::string versionFile()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package>\n  " +
                       versionRecord("packageVersion", kPackage) + "\n";
    for (const Image& image : kImages) {
        text += std::string("  <file><name>") + image.name + "</name>" +
                versionRecord("firmwareVersion", kImageBuilds) + "</file>\n";
    }
    return text + "</package>\n";
}

std::string file(const char* title, const char* image, const char* remoteName,
                 const char* extra = "")
{
    return std::string("      <file><title>") + title + "</title><localPath>images/" + image +
           "</localPath><remoteName>" + remoteName + "</remoteName>" + extra + "</file>\n";
}

std::string boardFile(const BoardFile& board)
{
    const char* flash =
        "<startAddress>0x08000000</startAddress>"
        "<eraseBeforeUpload>1</eraseBeforeUpload>";
    const char* application =
        "<startAddress>0x08010000</startAddress>"
        "<eraseBeforeUpload>0</eraseBeforeUpload>";
    // The first two sets pass no extra, so their entries carry neither start address nor erase
    // flag. In production the application starts at 0x08010000, 65536 bytes above the updater,
    // whose 3072 bytes end well below it.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<board>\n  <productName>") +
           board.productName + "</productName>\n  <fileSets>\n    <update>\n" +
           file("Application", "cpu_application.bin", "cpu_application.bin") +
           "    </update>\n    <firmwareUpdaterUpdateEthernet>\n" +
           file("Firmware updater", "firmware_updater_stage.bin", "firmware_updater_stage.bin") +
           "    </firmwareUpdaterUpdateEthernet>\n    <firmwareUpdaterUpdate>\n" +
           file("Firmware updater", "firmware_updater.bin", "firmware_updater.bin", flash) +
           "    </firmwareUpdaterUpdate>\n    <production>\n" +
           file("Firmware updater", "firmware_updater.bin", "firmware_updater.bin", flash) +
           file("Application", "cpu_application.bin", "cpu_application.bin", application) +
           "    </production>\n  </fileSets>\n</board>\n";
}

bool makeDirectory(const std::string& path)
{
    // mkdir creates a single level, so the parent must come first; EEXIST is accepted so that a
    // second run on the same folder succeeds.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

bool DemoPackage::write(const std::string& folder)
{
    if (!makeDirectory(folder) || !makeDirectory(folder + "/boards") ||
        !makeDirectory(folder + "/images")) {
        return false;
    }
    bool written = writeMissing(folder + "/version.xml", versionFile());
    for (const BoardFile& board : kBoards) {
        // The call stands left of && so that it still runs after an earlier failure and the
        // remaining files get written.
        written = writeMissing(folder + "/boards/" + board.partNumber + ".xml", boardFile(board)) &&
                  written;
    }
    for (const Image& image : kImages) {
        written = writeMissing(folder + "/images/" + image.name, imageBytes(image)) && written;
    }
    return written;
}

}  // namespace sim
