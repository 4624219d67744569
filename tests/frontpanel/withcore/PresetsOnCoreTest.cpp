// The preset screens in this process against the real daemon on the
// simulated chassis: a preset that a second client makes and saves shows
// up in both lists, and Yes on its load question puts the crosspoint back.
#include "ScreenOnCoreTest.h"
#include "e2e/Bx3Client.h"
#include "frontpanel/PresetTestScreens.h"
#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/screens/ScreenConfirmLoadPreset.h"
#include "frontpanel/screens/ScreenLoadPreset.h"
#include "frontpanel/screens/ScreenPreset.h"
#include "frontpanel/screens/ScreenSavePreset.h"
#include "frontpanel/widgets/DataLinePreset.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string kConnections = "/MEDIA/XP/VIDEO.DestinationConnectionStatus";

class PresetsOnCoreTest : public ScreenOnCoreTest
{
protected:
    void SetUp() override
    {
        ScreenOnCoreTest::SetUp();
        controller_ = std::make_unique<Bx3Client>(core_.connect());
        ASSERT_TRUE(controller_->isConnected());
        openRootMenu(QStringLiteral("Menu"));
        menu_ = buildPresetScreens(display_.get());
        // Built after the connection: they hear of it now.
        QSignalSpy identified(VariantManager::instance(), &VariantManager::variantIdentified);
        emit Bx3Manager::instance()->connectionStateChanged(true);
        ASSERT_TRUE(identified.wait(kTestWaitMs) || !identified.isEmpty());
        // The preset node is open once the daemon answered a later request.
        settle();
    }
    // The value of a property, as the second client reads it.
    std::string value(const std::string& path)
    {
        const std::string answer = controller_->ask("GET " + path);
        const size_t equals = answer.find('=');
        return equals == std::string::npos ? answer : answer.substr(equals + 1);
    }

    std::unique_ptr<Bx3Client> controller_;
    ScreenPreset* menu_ = nullptr;
};

}  // namespace

TEST_F(PresetsOnCoreTest, APresetOfAnotherClientIsListedAndItsLoadQuestionRestoresTheCrosspoint)
{
    EXPECT_EQ(controller_->ask("CALL /MEDIA/XP/VIDEO:switch(I4:O1)"),
              "mO /MEDIA/XP/VIDEO:switch=OK");
    EXPECT_EQ(controller_->ask("CALL /MEDIA/PRESET:create(Studio,AUDIO,VIDEO)"),
              "mO /MEDIA/PRESET:create=");
    EXPECT_EQ(controller_->ask("CALL /MEDIA/PRESET/Studio:save()"),
              "mO /MEDIA/PRESET/Studio:save=Ok");
    const std::string saved = value(kConnections);

    // Through the NEW notification of the node the panel follows.
    ASSERT_TRUE(processEventsUntil(
        [] {
            return screenLoadPreset->rowForName(QStringLiteral("Studio")) != nullptr &&
                   screenSavePreset->rowForName(QStringLiteral("Studio")) != nullptr;
        },
        kTestWaitMs));
    EXPECT_TRUE(PresetManager::instance()->presetExists(QStringLiteral("Studio")));

    EXPECT_EQ(controller_->ask("CALL /MEDIA/XP/VIDEO:switch(I9:O1)"),
              "mO /MEDIA/XP/VIDEO:switch=OK");
    ASSERT_NE(value(kConnections), saved);

    open(menu_);
    pressKeys(QStringLiteral("Return"));
    waitForSlide(screenLoadPreset);
    ASSERT_EQ(top(), screenLoadPreset);
    // The only preset, hovered first.
    ASSERT_EQ(screenLoadPreset->rows().size(), 1);
    pressKeys(QStringLiteral("Return"));
    ASSERT_EQ(top(), screenConfirmLoadPreset);
    waitForSlide(screenConfirmLoadPreset);
    EXPECT_TRUE(topTexts().contains(QStringLiteral("Do you want to load preset\n\"Studio\"?")));
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(top(), screenLoadPreset);
    EXPECT_TRUE(processEventsUntil([&] { return value(kConnections) == saved; }))
        << value(kConnections) << " against " << saved;
}
