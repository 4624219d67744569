// Identifying the frame variant from the daemon's part number.
#include "PanelTestSupport.h"
#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/protocol/Bx3Manager.h"

#include <QSignalSpy>

namespace {

class VariantManagerTest : public Bx3Test
{
protected:
    void SetUp() override
    {
        Bx3Test::SetUp();
        QObject::connect(Bx3Manager::instance(), &Bx3Manager::connectionStateChanged,
                         VariantManager::instance(), &VariantManager::connectionStateChanged);
    }
    // Reconnects with the daemon answering the part number with `value`
    // (an error line when null) and waits for the identification.
    const FrameVariant* identifyWith(const char* value)
    {
        if (value == nullptr) {
            daemon_.setError(QStringLiteral("/.PartNumber"),
                             QStringLiteral("pE /.PartNumber %E002: Not exists"));
        } else {
            daemon_.setError(QStringLiteral("/.PartNumber"), QString());
            daemon_.setValue(QStringLiteral("/.PartNumber"), QString::fromLatin1(value), false);
        }
        QSignalSpy identified(VariantManager::instance(), &VariantManager::variantIdentified);
        if (daemon_.isConnected()) {
            daemon_.drop();
        } else {
            connect();
        }
        EXPECT_TRUE(identified.wait(kTestWaitMs) || identified.size() == 1);
        EXPECT_EQ(identified.size(), 1);
        return VariantManager::instance()->variant();
    }
};

}  // namespace

TEST_F(VariantManagerTest, ThePartNumberOfTheButtonFrameGivesItsPresetButtons)
{
    EXPECT_EQ(VariantManager::instance()->variant(), nullptr);
    const FrameVariant* variant = identifyWith("73402203");
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->type, 4);
    EXPECT_EQ(variant->partNumber, 73402203u);
    EXPECT_EQ(variant->presetButtonCount(), 24);
}

TEST_F(VariantManagerTest, AnyOtherAnswerIsTheDefaultVariantAndEachReconnectIdentifiesAgain)
{
    // Null: the daemon has no part number and answers with an error line.
    for (const char* value :
         {"73402204", "0", "abc", static_cast<const char*>(nullptr), "73402203", "12"}) {
        const FrameVariant* variant = identifyWith(value);
        ASSERT_NE(variant, nullptr);
        const bool buttons = value != nullptr && QByteArray(value) == "73402203";
        EXPECT_EQ(variant, buttons ? &kPresetButtonFrameVariant : &kDefaultFrameVariant)
            << (value ? value : "error");
        EXPECT_EQ(variant->presetButtonCount(), buttons ? 24 : 0);
    }
}

// The simulated 4-slot frame's part number (with the trailing blank of
// the identity record's text, as the daemon serves it): four ports of the
// 24-port buttons, no preset buttons, no chassis health; the 24-port
// variants have all their ports and the chassis health.
TEST_F(VariantManagerTest, TheFourSlotFramesPartNumberGivesItsLayoutAndPorts)
{
    const FrameVariant* frame = identifyWith("12345604 ");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, &kFourSlotFrameVariant);
    EXPECT_EQ(frame->layoutType, FrameVariant::kLayout24Ports);
    EXPECT_EQ(frame->sources, 4);
    EXPECT_EQ(frame->destinations, 4);
    EXPECT_FALSE(frame->chassisHealth);
    EXPECT_EQ(frame->presetButtonCount(), 0);
    for (const char* value : {"73402203", "12345678 "}) {
        frame = identifyWith(value);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->layoutType, FrameVariant::kLayout24Ports) << value;
        EXPECT_EQ(frame->sources, 24) << value;
        EXPECT_EQ(frame->destinations, 24) << value;
        EXPECT_TRUE(frame->chassisHealth) << value;
    }
}
