#include "daemon/DaemonBoardServices.h"

#include "app/FreshSystemRoot.h"
#include "boards/BoardDescriptor.h"
#include "boards/BoardManager.h"
#include "boards/FirmwareUpdateManagerInterface.h"
#include "runtime/SystemRoot.h"
#include "sim/DemoPackage.h"
#include "support/RecordingGpioBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The board manager names the package folder as on the device; the engine
// the composition root builds must read it under the system root, where a
// simulated run keeps its package, and not in the host's /var.
TEST(DaemonBoardServicesTest, TheUpdateEngineReadsThePackageUnderTheSystemRoot)
{
    FreshSystemRoot root;
    // The demo package makes only its own folder.
    root.prepare(BoardManager::kPackageFolder + std::string("/boards"));
    ASSERT_TRUE(sim::DemoPackage::write(bxr::SystemRoot::resolve(BoardManager::kPackageFolder)));
    std::unique_ptr<FirmwareUpdateManagerInterface> front =
        DaemonBoardServices::getInstance().createUpdateManager(
            zarnBoards, static_cast<unsigned char>(kZarnBoardCount),
            std::make_shared<RecordingGpioBus>(), nullptr, nullptr, BoardManager::kPackageFolder,
            nullptr);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->getSupportedVersion().getVersionAsFormattedString(),
              sim::DemoPackage::kPackageVersion);
}

}  // namespace
