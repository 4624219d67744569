// Every front-panel test runs with one application object on Qt's offscreen
// platform, in a network namespace of the process's own, so that the fake
// daemon has 127.0.0.1:6107 to itself while other test programs run. The
// program's fonts and style sheet make the screens look as on the LCD.
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/widgets/PanelLook.h"
#include "runtime/NetworkNamespace.h"
#include "runtime/SystemRoot.h"
#include "support/TestNetworkNamespace.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

class PanelTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Before the application object starts any thread: threads made
        // later start in the namespace of this one.
        network_ = std::make_unique<TestNetworkNamespace>();
        ASSERT_TRUE(network_->isReady());
        ASSERT_EQ(NetworkNamespace::enter(network_->getPath()), 0);
        // Qt's runtime folder lives in the test's own system root.
        const std::string runtime = bxr::SystemRoot::get() + "/run/user";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        application_ = std::make_unique<QApplication>(argc_, argv_);
        initProperties();
        applyPanelLook(*application_, QStringLiteral(ZARN_PANEL_FONT_DIR));
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "test_frontpanel";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<TestNetworkNamespace> network_;
    std::unique_ptr<QApplication> application_;
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PanelTestEnvironment);

}  // namespace
