// What a selected row hands the screen it opens, by the screen's class:
// the row's property to every editor, its options to the slider, its name
// to the preset questions.
#include "ScreenTestSupport.h"
#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/screens/ScreenChoose.h"
#include "frontpanel/screens/ScreenConfirmLoadPreset.h"
#include "frontpanel/screens/ScreenConfirmSavePreset.h"
#include "frontpanel/screens/ScreenData.h"
#include "frontpanel/screens/ScreenSetDate.h"
#include "frontpanel/screens/ScreenSetIp.h"
#include "frontpanel/screens/ScreenSetTime.h"
#include "frontpanel/screens/ScreenSlider.h"
#include "frontpanel/screens/ScreenWheel.h"
#include "frontpanel/widgets/DataLine.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Starts with an empty settings menu on top of a root menu. A test adds one row with a target
// screen, selects it, and checks what the target received.
class RowTargetsTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        openRootMenu(QStringLiteral("Root"));
        menu_ = new ScreenData(display_.get());
        menu_->setTitle(QStringLiteral("Settings"));
        property_.setPath(QStringLiteral("/X/AUDIO.Gain"));
        open(menu_);
        // Drops whatever opening the menus has sent, so a test sees only the requests its own row
        // causes.
        takeRequests();
    }
    // Selects the first row and waits for its target's slide.
    void selectFirstRow()
    {
        press(Qt::Key_Return);
        // Stops the helper when Return opened nothing, before it waits for a slide. An ASSERT
        // leaves only this function, so the calling test still runs on to its own checks.
        ASSERT_NE(top(), menu_);
        waitForSlide(top());
    }

    ScreenData* menu_ = nullptr;
    Bx3Property property_;
};

}  // namespace

TEST_F(RowTargetsTest, TheSliderHasTheRowsPropertyAndOptionsBeforeItsSlideStarts)
{
    // On the stack although it has a parent: its destructor takes it out of the window's children,
    // and it runs before the fixture's window goes, so it is not deleted twice.
    ScreenSlider slider(display_.get());
    DataLine* row = menu_->addPropertyRow(QStringLiteral("Gain"), &property_, &slider);
    // Set after the row was given its target but before it is selected: the slider has to take the
    // limits at selection, not when the row is made.
    row->setValueText(QStringLiteral("MinValue"), QStringLiteral("-20"));
    row->setValueText(QStringLiteral("MaxValue"), QStringLiteral("20"));
    selectFirstRow();
    EXPECT_EQ(top(), &slider);
    EXPECT_EQ(slider.title(), "Gain");
    EXPECT_EQ(slider.property(), &property_);
    // Eleven texts span the row's limits: from -20 to 20 is 40, which over ten intervals makes
    // steps of 4.
    EXPECT_EQ(slider.axisTexts(),
              QStringList({"-20", "-16", "-12", "-8", "-4", "0", "4", "8", "12", "16", "20"}));
    // Its first request on becoming the top screen, right after the menu
    // gave up the row's node, already reads that path.
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({"CLOSE /X/AUDIO", "NNNN#GET /X/AUDIO.Gain", "OPEN /X/AUDIO"}));
}

TEST_F(RowTargetsTest, EveryEditorGetsTheRowsProperty)
{
    const struct
    {
        const char* name;
        std::function<Screen*(QWidget*)> make;
        // Reads the property back through the class that offers it; the address, time and date
        // editors share ScreenFieldEditor for this.
        std::function<Bx3Property*(Screen*)> property;
    } editors[] = {
        {"chooser", [](QWidget* p) { return new ScreenChoose(p); },
         [](Screen* s) { return static_cast<ScreenChoose*>(s)->property(); }},
        {"address", [](QWidget* p) { return new ScreenSetIp(p); },
         [](Screen* s) { return static_cast<ScreenFieldEditor*>(s)->property(); }},
        {"time", [](QWidget* p) { return new ScreenSetTime(p); },
         [](Screen* s) { return static_cast<ScreenFieldEditor*>(s)->property(); }},
        {"date", [](QWidget* p) { return new ScreenSetDate(p); },
         [](Screen* s) { return static_cast<ScreenFieldEditor*>(s)->property(); }},
        {"wheel", [](QWidget* p) { return new ScreenWheel(p); },
         [](Screen* s) { return static_cast<ScreenWheel*>(s)->property(); }},
    };
    for (const auto& editor : editors) {
        Screen* screen = editor.make(display_.get());
        // The editor's name is also the row's caption, so the title check below shows that the
        // title came from this very row.
        menu_->addPropertyRow(QString::fromLatin1(editor.name), &property_, screen);
        selectFirstRow();
        EXPECT_EQ(top(), screen) << editor.name;
        EXPECT_EQ(editor.property(screen), &property_) << editor.name;
        EXPECT_EQ(screen->title(), QString::fromLatin1(editor.name));
        // The order matters: the screen leaves the stack, then the row that targets it goes, and
        // only then is it deleted. Removing the row also makes the next editor's row the first
        // one, which is the one selectFirstRow() opens.
        close(screen);
        menu_->removeAllRows();
        delete screen;
    }
}

TEST_F(RowTargetsTest, TheLoadQuestionTakesTheRowsNameAndTheSaveQuestionOnlyAPresetRowsData)
{
    ScreenConfirmLoadPreset load(display_.get());
    menu_->addRow(QStringLiteral("Evening"), &load);
    selectFirstRow();
    // The name keeps its case, as a request needs it; only the title on screen is in capitals.
    EXPECT_EQ(load.presetName(), "Evening");
    EXPECT_EQ(topTexts().mid(0, 2),
              QStringList({"EVENING", "Do you want to load preset\n\"Evening\"?"}));
    close(&load);
    menu_->removeAllRows();

    // A row of a save list that is no preset row: shown as it was, but titled.
    ScreenConfirmSavePreset save(display_.get());
    // The question already holds a preset, with 0 for no button. Selecting the plain row "Other"
    // must change neither the name nor the existing flag, or Yes would act on a preset called
    // "Other".
    save.setPreset(QStringLiteral("Studio"), true, 0);
    menu_->addRow(QStringLiteral("Other"), &save);
    selectFirstRow();
    EXPECT_EQ(save.presetName(), "Studio");
    // This flag picks the wording: true asks to overwrite, false would ask to create.
    EXPECT_TRUE(save.existing());
    EXPECT_EQ(topTexts().mid(0, 2),
              QStringList({"OTHER", "Do you want to overwrite preset\n\"Studio\"?"}));
}
