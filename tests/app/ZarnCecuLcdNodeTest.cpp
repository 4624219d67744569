/*
 * Checks the LCD node's brightness, auto take and control lock settings against a real file and a
 * settings database. A brightness level from 0 to 10 is written to the backlight file as ten times
 * its value and is stored as the level itself. The fixture builds the tree but does not load the
 * settings, so each test calls loadFromDb() when it is ready. The tests change or remove the file
 * between steps to tell a fresh write from an old content, and to see what a failed write leaves
 * behind.
 */
#include "app/ZarnCecuLcdNode.h"

#include "FreshSystemRoot.h"
#include "SettingsDatabase.h"
#include "objecttree/PropertyDescriptorList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

constexpr const char* kLcdPath = "/SYS/CECU/LCD";

// The LCD node where the daemon puts it, over a settings database that can
// be closed and opened again as a restart does.
class ZarnCecuLcdNodeTest : public ::testing::Test
{
protected:
    ZarnCecuLcdNodeTest()
    {
        // The content "7" with a line end is nothing the node writes, so a test can tell whether
        // the file has been touched. The temporary stream closes at the end of the statement.
        std::ofstream(root_.prepare(ZarnCecuLcdNode::kBacklightPath)) << "7\n";
        database_ = std::make_unique<SettingsDatabase>();
        build();
    }
    ~ZarnCecuLcdNodeTest() override
    {
        tearDownTree();
        database_.reset();
    }

    void build()
    {
        top_ = std::make_shared<Bx3Node>("");
        sys_ = std::make_shared<Bx3Node>("SYS");
        cecu_ = std::make_shared<Bx3Node>("CECU");
        lcd_ = std::make_shared<ZarnCecuLcdNode>();
        top_->addChildNode(sys_);
        sys_->addChildNode(cecu_);
        cecu_->addChildNode(lcd_);
    }
    void tearDownTree()
    {
        // Drops the fixture's own references. The node itself goes once its parent lets go of it
        // too, and all of it happens before the database is closed.
        lcd_.reset();
        cecu_.reset();
        sys_.reset();
        top_.reset();
    }
    void restart()
    {
        tearDownTree();
        database_->close();
        database_->open();
        build();
        // Unlike the constructor, a restart also loads, so the tests can look at the restored
        // values at once.
        lcd_->loadFromDb();
    }

    std::string backlight() const
    {
        std::ifstream in(bxr::SystemRoot::resolve(ZarnCecuLcdNode::kBacklightPath));
        std::stringstream text;
        text << in.rdbuf();
        // A missing file and an empty one both give an empty text.
        return text.str();
    }

    Bx3ErrorCodes_t set(const char* property, const char* text)
    {
        char value[Bx3Node::kEchoSize] = {};
        strncpy(value, text, sizeof(value) - 1);
        return lcd_->setPropertyValue(property, value, sizeof(value));
    }
    std::string get(const char* property)
    {
        std::string text;
        EXPECT_EQ(lcd_->getPropertyPointer(property)->getValueText(text), BX3_OK);
        return text;
    }
    Bx3ErrorCodes_t step(const char* argument)
    {
        char out[4096] = {};
        const Bx3ErrorCodes_t result =
            lcd_->callMethod("changeBrightness", argument, out, sizeof(out));
        // The method must leave the output buffer empty on success and on failure alike.
        EXPECT_STREQ(out, "");
        return result;
    }

    FreshSystemRoot root_;
    std::unique_ptr<SettingsDatabase> database_;
    std::shared_ptr<Bx3Node> top_, sys_, cecu_;
    std::shared_ptr<ZarnCecuLcdNode> lcd_;
};

TEST_F(ZarnCecuLcdNodeTest, NothingIsWrittenBeforeTheSettingsAreLoaded)
{
    EXPECT_EQ(get("Brightness"), "0");
    EXPECT_EQ(backlight(), "7\n");
}

TEST_F(ZarnCecuLcdNodeTest, FreshDatabaseGivesFullBrightnessAndStoresTheDefaults)
{
    lcd_->loadFromDb();

    EXPECT_EQ(get("Brightness"), "10");
    EXPECT_EQ(get("AutoTake"), "false");
    EXPECT_EQ(get("ControlLock"), "false");
    EXPECT_EQ(backlight(), "100");
    EXPECT_EQ(database_->stored(kLcdPath, "Brightness"), "10");
}

TEST_F(ZarnCecuLcdNodeTest, SettingsSurviveARestart)
{
    lcd_->loadFromDb();
    ASSERT_EQ(set("Brightness", "3"), BX3_OK);
    ASSERT_EQ(set("AutoTake", "true"), BX3_OK);
    ASSERT_EQ(set("ControlLock", "1"), BX3_OK);

    // Puts a foreign value into the file, so the 30 found below must have been written by loading
    // the stored level 3.
    std::ofstream(bxr::SystemRoot::resolve(ZarnCecuLcdNode::kBacklightPath)) << "55";
    restart();

    EXPECT_EQ(get("Brightness"), "3");
    EXPECT_EQ(get("AutoTake"), "true");
    EXPECT_EQ(get("ControlLock"), "true");
    EXPECT_EQ(backlight(), "30");
}

TEST_F(ZarnCecuLcdNodeTest, SetWritesTheBacklightAndRefusesLevelsOutOfRange)
{
    lcd_->loadFromDb();

    EXPECT_EQ(set("Brightness", "0"), BX3_OK);
    EXPECT_EQ(backlight(), "0");
    // 11 is the first level above the range and -1 the first below it. The file must still hold 0
    // after all three refusals.
    EXPECT_EQ(set("Brightness", "11"), BX3_INVALID_VALUE);
    EXPECT_EQ(set("Brightness", "-1"), BX3_INVALID_VALUE);
    EXPECT_EQ(set("Brightness", "dim"), BX3_INVALID_VALUE);
    EXPECT_EQ(get("Brightness"), "0");
    EXPECT_EQ(backlight(), "0");
    EXPECT_EQ(set("Brightness", "5"), BX3_OK);
    EXPECT_EQ(backlight(), "50");
    EXPECT_EQ(database_->stored(kLcdPath, "Brightness"), "5");
}

TEST_F(ZarnCecuLcdNodeTest, StoredLevelOutOfRangeKeepsTheCurrentOne)
{
    database_->store(kLcdPath, "Brightness", "42");

    lcd_->loadFromDb();

    // An unusable stored level is not the same as none: the node keeps its starting level 0
    // instead of taking the default 10. It still writes that level, as the file's "7" is gone.
    EXPECT_EQ(get("Brightness"), "0");
    EXPECT_EQ(backlight(), "0");
}

TEST_F(ZarnCecuLcdNodeTest, ChangeBrightnessStepsButNeverSwitchesTheBacklightOff)
{
    lcd_->loadFromDb();
    struct Case
    {
        const char* start;
        const char* argument;
        Bx3ErrorCodes_t answer;
        const char* after;
    };
    // A step that would leave the range is dropped whole and not cut to the limit: 8 and +3 stay
    // at 8, 3 and -3 stay at 3. Going down stops at 1, but a level already at 0 stays there.
    // Leading blanks and trailing letters are ignored, so " 2x" adds 2. Numbers too large to use
    // change nothing yet answer OK, while a text without a number is an error.
    const Case cases[] = {
        {"5", "+", BX3_OK, "6"},
        {"10", "+", BX3_OK, "10"},
        {"0", "+", BX3_OK, "1"},
        {"5", "-", BX3_OK, "4"},
        {"1", "-", BX3_OK, "1"},
        {"0", "-", BX3_OK, "0"},
        {"5", "-3", BX3_OK, "2"},
        {"3", "-3", BX3_OK, "3"},
        {"2", "4", BX3_OK, "6"},
        {"8", "+3", BX3_OK, "8"},
        {"4", " 2x", BX3_OK, "6"},
        {"4", "99999999999999999999", BX3_OK, "4"},
        {"4", "-99999999999999999999", BX3_OK, "4"},
        {"4", "up", BX3_INVALID_VALUE, "4"},
        {"4", "", BX3_INVALID_VALUE, "4"},
    };
    for (const Case& c : cases) {
        // Every case sets its own starting level, so none depends on the result of the one before.
        ASSERT_EQ(set("Brightness", c.start), BX3_OK);
        EXPECT_EQ(step(c.argument), c.answer) << c.start << " " << c.argument;
        EXPECT_EQ(get("Brightness"), c.after) << c.start << " " << c.argument;
        EXPECT_EQ(backlight(), std::to_string(std::stoi(c.after) * 10))
            << c.start << " " << c.argument;
    }
    // The last case starts and ends at 4, which is what must be stored.
    EXPECT_EQ(database_->stored(kLcdPath, "Brightness"), "4");
}

TEST_F(ZarnCecuLcdNodeTest, ChangeBrightnessTakesExactlyOneArgument)
{
    lcd_->loadFromDb();
    char out[64] = {};
    // A comma does not split the one argument: "+,+" is no number.
    ASSERT_EQ(set("Brightness", "6"), BX3_OK);
    EXPECT_EQ(lcd_->callMethod("changeBrightness", "+,+", out, sizeof(out)), BX3_INVALID_VALUE);
    EXPECT_EQ(get("Brightness"), "6");
    EXPECT_EQ(lcd_->getMethod("changeBrightness")->getArgumentCount(), 1u);
}

TEST_F(ZarnCecuLcdNodeTest, ALevelTheBacklightRefusesAnswersAnErrorAndKeepsTheLevelShown)
{
    lcd_->loadFromDb();
    ASSERT_EQ(set("Brightness", "6"), BX3_OK);
    // With the file gone, a write must fail. The node is not expected to create it, so backlight()
    // still gives an empty text below.
    std::remove(bxr::SystemRoot::resolve(ZarnCecuLcdNode::kBacklightPath).c_str());

    EXPECT_EQ(set("Brightness", "4"), BX3_INTERNAL_ERROR);
    EXPECT_EQ(step("+"), BX3_INTERNAL_ERROR);
    EXPECT_EQ(set("Brightness", "11"), BX3_INVALID_VALUE) << "the range is judged first";

    EXPECT_EQ(get("Brightness"), "6");
    // The level is stored only after the backlight took it; otherwise a restart would bring up a
    // level that was refused.
    EXPECT_EQ(database_->stored(kLcdPath, "Brightness"), "6");
    EXPECT_EQ(backlight(), "");
    // The backlight back: the same request works.
    std::ofstream(bxr::SystemRoot::resolve(ZarnCecuLcdNode::kBacklightPath)).close();
    EXPECT_EQ(set("Brightness", "4"), BX3_OK);
    EXPECT_EQ(backlight(), "40");
}

TEST_F(ZarnCecuLcdNodeTest, AMissingBacklightAtTheStartStillLoadsTheLevel)
{
    std::remove(bxr::SystemRoot::resolve(ZarnCecuLcdNode::kBacklightPath).c_str());
    lcd_->loadFromDb();
    // Loading goes on without the file: the default level is taken although it could not be
    // written, unlike a set, which would answer an error.
    EXPECT_EQ(get("Brightness"), "10");
    EXPECT_EQ(backlight(), "");
}

TEST_F(ZarnCecuLcdNodeTest, ShowsItsPropertiesInOrderWithTheirManuals)
{
    PropertyDescriptorList list;
    ASSERT_EQ(lcd_->getPropertyList(&list), BX3_OK);
    // Asserted before the fixed indexes 0 to 2 are used.
    ASSERT_EQ(list.getPropertyCount(), 3u);
    EXPECT_STREQ(list.getPropertyDescriptorByIndex(0)->name, "Brightness");
    EXPECT_STREQ(list.getPropertyDescriptorByIndex(1)->name, "AutoTake");
    EXPECT_STREQ(list.getPropertyDescriptorByIndex(2)->name, "ControlLock");
    // The expected texts repeat the node's spelling letter by letter, so a change on either side
    // has to be made on both.
    EXPECT_STREQ(lcd_->getProperty("Brightness")->getManual(),
                 "[<lcd_brighness>] Adjust LCD brightness. 0-10");
    EXPECT_STREQ(lcd_->getProperty("AutoTake")->getManual(),
                 "[\"false\" | \"true\"] Enable/disbale auto take");
    EXPECT_STREQ(lcd_->getProperty("ControlLock")->getManual(),
                 "[\"false\" | \"true\"] Enable/disable control lock");
    EXPECT_STREQ(lcd_->getMethod("changeBrightness")->getManual(),
                 "[\"+\" | \"-\"] Increase/decrease LCD brightness");
    EXPECT_EQ(lcd_->getProperty("Message"), nullptr);
}

}  // namespace
