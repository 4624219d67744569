// The simulated chassis's demo package reads as a package: every board file
// lists its sets over images that are there.
#include "sim/DemoPackage.h"
#include "update/PartNumberXmlParser.h"
#include "update/ProductHandler.h"

#include "update/TestPackage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the package once, then asks a ProductHandler for each part number for its sets. The part
// number is added to several messages because the loop would otherwise hide which board failed.
TEST(DemoPackageTest, EveryBoardFileListsItsSetsOverTheImages)
{
    TestPackage package;
    ASSERT_TRUE(sim::DemoPackage::write(package.folder()));
    for (unsigned long long partNumber : {73405501ULL, 73405502ULL, 73405512ULL, 73400000ULL}) {
        const ProductHandler handler(partNumber, package.folder(), package.versionFile(),
                                     package.boards());
        const auto update = handler.getUpdateFirmwareList("V12_AAA");
        EXPECT_EQ(0u, update.second.getLastError()) << partNumber;
        // Asserted and not merely expected, because files[0] is used right after it.
        ASSERT_EQ(1u, update.first.files.size()) << partNumber;
        EXPECT_EQ("cpu_application.bin", update.first.files[0].remoteName);
        EXPECT_EQ(sim::DemoPackage::kImageVersion,
                  update.first.files[0].firmwareVersion.toString());
        EXPECT_GT(update.first.files[0].firmwareVersion.getLength(), 1024u);
        // The version is put together from its numbers to match the text form: 4, 0, 1 and 2 would
        // give "v4.0.1b2".
        const PbUid2::PbPackageVersion& version = update.first.packageVersion;
        EXPECT_EQ(sim::DemoPackage::kPackageVersion,
                  "v" + std::to_string(version.getMajorVersion()) + "." +
                      std::to_string(version.getMinorVersion()) + "." +
                      std::to_string(version.getHotfixNumber()) + "b" +
                      std::to_string(version.getRcNumber()));

        const auto stage = handler.getFirmwareUpdaterUpdateEthernetFirmwareList("");
        ASSERT_EQ(1u, stage.first.files.size());
        // The updater's own Ethernet image is told from the application by "_stage" in its remote
        // name.
        EXPECT_NE(std::string::npos, stage.first.files[0].remoteName.find("_stage"));
        EXPECT_EQ(1u, handler.getFirmwareUpdaterUpdateFirmwareList("").first.files.size());
        const auto production = handler.getProductionFirmwareList("");
        EXPECT_EQ(2u, production.first.files.size());
        for (const FirmwareFileDescriptor& file : production.first.files) {
            EXPECT_TRUE(file.firmwareVersion.hasLength()) << file.localPath;
        }
        EXPECT_NE("n/a", handler.getProductName().first);
    }
}

// Writing must leave existing content alone. The first half checks this on a version file made
// beforehand, the second on an image.
TEST(DemoPackageTest, KeepsAPackageThatIsThere)
{
    TestPackage package;
    package.writeVersion("<packageVersion/>");
    ASSERT_TRUE(sim::DemoPackage::write(package.folder()));
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<package><packageVersion/></package>\n",
              contentOf(package.versionFile()));
    // Taken after the first write, so the second one meets a complete package and must leave the
    // image's bytes as they are.
    const std::string image = contentOf(package.folder() + "/images/cpu_application.bin");
    ASSERT_TRUE(sim::DemoPackage::write(package.folder()));
    EXPECT_EQ(image, contentOf(package.folder() + "/images/cpu_application.bin"));
}

}  // namespace
