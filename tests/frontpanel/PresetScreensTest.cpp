// The preset manager and the preset screens against the fake daemon: the
// lists and their button badges, the load and save questions and what
// their Yes sends, removals, a loss of the connection, button saves, and
// preset names that must never reach a request.
#include "PresetTestScreens.h"
#include "ScreenTestSupport.h"
#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/screens/ScreenConfirmLoadPreset.h"
#include "frontpanel/screens/ScreenConfirmSavePreset.h"
#include "frontpanel/screens/ScreenLoadPreset.h"
#include "frontpanel/screens/ScreenPreset.h"
#include "frontpanel/screens/ScreenPresetWarning.h"
#include "frontpanel/screens/ScreenSavePreset.h"
#include "frontpanel/widgets/DataLinePreset.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kPresetNode = QStringLiteral("/MEDIA/PRESET");
const QString kButtonFrame = QStringLiteral("73402203");
const QString kPlainFrame = QStringLiteral("12345678");
const QStringList kListing = {"Studio", "Button5", "Button12", "alpha"};
const QStringList kIdentification = {"NNNN#GET /MEDIA/PRESET.*", "OPEN /MEDIA/PRESET",
                                     "NNNN#GET /MEDIA/PRESET"};

// "Name [n]" for a row with a badge, the name alone without; a badge's
// text and its frame go together.
QStringList rowTexts(const ScreenPresetCommon& list)
{
    QStringList texts;
    for (const DataLinePreset* row : list.presetRows()) {
        const QString badge = row->buttonLabel()->text();
        const bool framed = row->buttonLabel()->styleSheet().contains(QLatin1String("border"));
        EXPECT_EQ(framed, !badge.isEmpty()) << row->name().toStdString();
        EXPECT_EQ(row->caption->text(), row->name());
        texts.append(badge.isEmpty() ? row->name() : row->name() + " [" + badge + "]");
    }
    return texts;
}

QStringList buttonEntries()
{
    QStringList entries;
    for (int button = 1; button <= 24; ++button) {
        entries.append(QStringLiteral("Button%1 [%1]").arg(button));
    }
    return entries;
}

class PresetScreensTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        root_ = openRootMenu(QStringLiteral("Menu"));
        menu_ = buildPresetScreens(display_.get());
        daemon_.setChildren(kPresetNode, kListing);
    }
    // The daemon answers the part number; every request of the
    // identification has been answered on return.
    void identify(const QString& partNumber)
    {
        daemon_.setValue(QStringLiteral("/.PartNumber"), partNumber, false);
        QSignalSpy identified(VariantManager::instance(), &VariantManager::variantIdentified);
        VariantManager::instance()->connectionStateChanged(true);
        ASSERT_TRUE(identified.wait(kTestWaitMs) || !identified.isEmpty());
        settle();
        takeRequests();
    }
    // Opens a list from the presets menu, as the user does.
    void openList(bool save)
    {
        open(menu_);
        pressKeys(save ? QStringLiteral("D Return") : QStringLiteral("Return"));
        waitForSlide(save ? static_cast<Screen*>(screenSavePreset) : screenLoadPreset);
    }
    // Hovers the list's row of that name and selects it.
    void choose(ScreenPresetCommon* list, const QString& name)
    {
        ASSERT_EQ(top(), list);
        const int index = list->rows().indexOf(list->rowForName(name));
        ASSERT_GE(index, 0) << name.toStdString();
        // The cursor stays where it was left; from the top then down.
        for (int i = 0; i < list->rows().size(); ++i) {
            press(Qt::Key_Up);
        }
        for (int i = 0; i < index; ++i) {
            press(Qt::Key_Down);
        }
        press(Qt::Key_Return);
        ASSERT_NE(top(), list);
        waitForSlide(top());
    }
    // The question on top: its title and message.
    QStringList question() const { return topTexts().mid(0, 3); }
    void sendLine(const QString& line)
    {
        daemon_.send(line + QStringLiteral("\r\n"));
        settle();
        // Only the witness of settle(), which later requests must not meet.
        const QStringList taken = takeRequests();
        EXPECT_EQ(taken.filter(QStringLiteral("#GET /SYS.Witness")), taken);
    }

    ScreenData* root_ = nullptr;
    ScreenPreset* menu_ = nullptr;
};

}  // namespace

TEST_F(PresetScreensTest, ButtonPresetsComeFirstByNumberWithTheirBadgesThenTheOthersByName)
{
    // Both lists wait for the variant; the menu hears when both are done.
    EXPECT_EQ(Screen::pendingScreenCount(), 2);
    QSignalSpy finished(menu_, &Screen::pendingEntriesFinished);
    daemon_.setValue(QStringLiteral("/.PartNumber"), kButtonFrame, false);
    VariantManager::instance()->connectionStateChanged(true);
    EXPECT_EQ(requestsSent(4), QStringList({"NNNN#GET /.PartNumber"}) + kIdentification);
    settle();
    EXPECT_EQ(Screen::pendingScreenCount(), 0);
    EXPECT_EQ(finished.size(), 1);

    EXPECT_EQ(rowTexts(*screenSavePreset), buttonEntries() + QStringList({"Studio", "alpha"}));
    EXPECT_EQ(rowTexts(*screenLoadPreset),
              QStringList({"Button5 [5]", "Button12 [12]", "Studio", "alpha"}));
    PresetManager* presets = PresetManager::instance();
    EXPECT_EQ(presets->presetForButton(12), "Button12");
    EXPECT_EQ(presets->buttonForPreset(QStringLiteral("Studio")), 0);

    // A second identification lists the same presets again: nothing changes.
    QSignalSpy added(presets, &PresetManager::onPresetAdded);
    identify(kButtonFrame);
    EXPECT_EQ(added.size(), 4);
    EXPECT_EQ(rowTexts(*screenSavePreset).size(), 26);
    EXPECT_EQ(rowTexts(*screenLoadPreset).size(), 4);

    openList(false);
    EXPECT_EQ(topTexts(), QStringList({"LOAD PRESET", "Button5", "5", "Button12", "12", "Studio",
                                       "alpha", "Back"}));
    EXPECT_TRUE(matchesReference(screenshot(screenLoadPreset), QStringLiteral("preset-load-list")));
    press(Qt::Key_Escape);
    waitForSlide(screenLoadPreset);
    pressKeys(QStringLiteral("D Return"));
    waitForSlide(screenSavePreset);
    EXPECT_TRUE(matchesReference(screenshot(screenSavePreset), QStringLiteral("preset-save-list")));
}

TEST_F(PresetScreensTest, WithoutPresetButtonsNoRowHasABadgeAndTheSaveListHasNoButtonEntries)
{
    identify(kPlainFrame);
    // By character codes: "Button12" before "Button5", "Studio" before "alpha".
    const QStringList sorted = {"Button12", "Button5", "Studio", "alpha"};
    EXPECT_EQ(rowTexts(*screenSavePreset), sorted);
    EXPECT_EQ(rowTexts(*screenLoadPreset), sorted);
    EXPECT_EQ(PresetManager::presetButtonTotal(), 0);
    EXPECT_EQ(PresetManager::instance()->presetForButton(5), QString());
    // A button save on such a frame sends nothing.
    PresetManager::instance()->createPresetByButtonNum(1);
    PresetManager::instance()->savePresetByButtonNum(5);
    PresetManager::instance()->loadPresetByButtonNum(5);
    EXPECT_EQ(requestsBeforeWitness(), QStringList());
}

TEST_F(PresetScreensTest, AButtonEntryAsksToCreateItsPresetAndOnceItExistsToOverwriteIt)
{
    identify(kButtonFrame);
    openList(true);
    QSignalSpy shown(screenSavePreset, &ScreenPresetCommon::onShowChange);
    choose(screenSavePreset, QStringLiteral("Button7"));
    EXPECT_EQ(top(), screenConfirmSavePreset);
    EXPECT_EQ(question(),
              QStringList({"BUTTON7", "Do you want to create preset\n\"Button7\"?", "No"}));
    EXPECT_TRUE(matchesReference(screenshot(screenConfirmSavePreset),
                                 QStringLiteral("preset-save-question")));
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({"NNNN#CALL /MEDIA/PRESET:create(Button7,AUDIO,VIDEO)"}));
    EXPECT_EQ(top(), screenSavePreset);
    waitForSlide(screenConfirmSavePreset);
    // The list is on top again; it never left the stack, so its mode
    // is not announced again.
    EXPECT_TRUE(shown.isEmpty());

    sendLine(QStringLiteral("NEW /MEDIA/PRESET/Button7"));
    EXPECT_TRUE(PresetManager::instance()->buttonPresetExists(7));
    choose(screenSavePreset, QStringLiteral("Button7"));
    EXPECT_EQ(question(),
              QStringList({"BUTTON7", "Do you want to overwrite preset\n\"Button7\"?", "No"}));
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"NNNN#CALL /MEDIA/PRESET/Button7:save()"}));

    // An existing preset without a button is overwritten too.
    waitForSlide(screenConfirmSavePreset);
    choose(screenSavePreset, QStringLiteral("alpha"));
    EXPECT_EQ(question(),
              QStringList({"ALPHA", "Do you want to overwrite preset\n\"alpha\"?", "No"}));
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"NNNN#CALL /MEDIA/PRESET/alpha:save()"}));

    // Back leaves the list and the save mode.
    waitForSlide(screenConfirmSavePreset);
    shown.clear();
    for (int i = 0; i < screenSavePreset->rows().size(); ++i) {
        press(Qt::Key_Down);
    }
    press(Qt::Key_Return);
    EXPECT_EQ(top(), menu_);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().first().toBool(), false);
}

TEST_F(PresetScreensTest, ALoadEntryAsksAndYesLoadsItWhileNoSendsNothing)
{
    identify(kButtonFrame);
    openList(false);
    choose(screenLoadPreset, QStringLiteral("Studio"));
    EXPECT_EQ(top(), screenConfirmLoadPreset);
    EXPECT_EQ(question(), QStringList({"STUDIO", "Do you want to load preset\n\"Studio\"?", "No"}));
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"NNNN#CALL /MEDIA/PRESET/Studio:load()"}));
    EXPECT_EQ(top(), screenLoadPreset);
    waitForSlide(screenConfirmLoadPreset);

    choose(screenLoadPreset, QStringLiteral("Button5"));
    EXPECT_EQ(question(),
              QStringList({"BUTTON5", "Do you want to load preset\n\"Button5\"?", "No"}));
    // Down from Yes to No.
    pressKeys(QStringLiteral("D Return"));
    EXPECT_EQ(top(), screenLoadPreset);
    EXPECT_EQ(requestsBeforeWitness(), QStringList());
}

// A question whose preset is deleted closes back to its list and sends
// nothing, whatever key comes next; the deletion of another preset leaves
// it asking, and its Yes acts as ever.
TEST_F(PresetScreensTest, AQuestionWhosePresetIsDeletedClosesAndSendsNothing)
{
    struct Case
    {
        bool save;
        const char* chosen;
        const char* deleted;
        bool closes;
        // What Yes sends when the question stays.
        const char* yes;
    };
    const Case cases[] = {
        {false, "Studio", "Studio", true, ""},
        {true, "alpha", "alpha", true, ""},
        {false, "Studio", "alpha", false, "NNNN#CALL /MEDIA/PRESET/Studio:load()"},
        // A preset to create has nothing to lose.
        {true, "Button7", "Studio", false, "NNNN#CALL /MEDIA/PRESET:create(Button7,AUDIO,VIDEO)"},
    };
    identify(kButtonFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " deleting " + c.deleted);
        daemon_.setChildren(kPresetNode, kListing);
        identify(kButtonFrame);
        ScreenPresetCommon* list = c.save ? static_cast<ScreenPresetCommon*>(screenSavePreset)
                                          : static_cast<ScreenPresetCommon*>(screenLoadPreset);
        // The menu's mark where openList expects it.
        press(Qt::Key_Up);
        openList(c.save);
        choose(list, QString::fromLatin1(c.chosen));
        Screen* question = top();
        daemon_.send(QStringLiteral("DEL /MEDIA/PRESET/%1\r\n").arg(QLatin1String(c.deleted)));
        settle();
        takeRequests();
        if (c.closes) {
            EXPECT_EQ(top(), list);
            // The key right after is the list's: it opens a question again.
            press(Qt::Key_Return);
            EXPECT_EQ(top(), question);
            EXPECT_EQ(requestsBeforeWitness(), QStringList());
            press(Qt::Key_Escape);
        } else {
            EXPECT_EQ(top(), question);
            press(Qt::Key_Return);
            EXPECT_EQ(requestsBeforeWitness(), QStringList({QString::fromLatin1(c.yes)}));
        }
        waitForSlide(question);
        ASSERT_EQ(top(), list);
        press(Qt::Key_Escape);
        waitForSlide(list);
        ASSERT_EQ(top(), menu_);
    }
}

TEST_F(PresetScreensTest, ARemovedButtonPresetLeavesItsSaveEntryAndItsButtonName)
{
    identify(kButtonFrame);
    PresetManager* presets = PresetManager::instance();
    ASSERT_TRUE(presets->buttonPresetExists(5));
    sendLine(QStringLiteral("DEL /MEDIA/PRESET/Button5"));
    EXPECT_EQ(rowTexts(*screenLoadPreset), QStringList({"Button12 [12]", "Studio", "alpha"}));
    EXPECT_EQ(rowTexts(*screenSavePreset), buttonEntries() + QStringList({"Studio", "alpha"}));
    EXPECT_EQ(presets->presetForButton(5), "Button5");
    EXPECT_FALSE(presets->buttonPresetExists(5));
    EXPECT_EQ(presets->buttonForPreset(QStringLiteral("Button5")), 5);

    // A plain preset leaves both lists; a name without a row changes nothing.
    sendLine(QStringLiteral("DEL /MEDIA/PRESET/Studio"));
    sendLine(QStringLiteral("DEL /MEDIA/PRESET/Nowhere"));
    EXPECT_EQ(rowTexts(*screenLoadPreset), QStringList({"Button12 [12]", "alpha"}));
    EXPECT_EQ(rowTexts(*screenSavePreset), buttonEntries() + QStringList({"alpha"}));
}

TEST_F(PresetScreensTest, OnlyButtonAndANumberOfAButtonNamesAButtonsPreset)
{
    identify(kButtonFrame);
    // Button0 and Button25 lie outside the 24 buttons; the long number
    // does not fit an int.
    const QStringList strangers = {"button7", "Button7a", "XButton7",
                                   "Button0", "Button25", "Button99999999999999999999"};
    for (const QString& name : strangers) {
        sendLine(QStringLiteral("NEW /MEDIA/PRESET/") + name);
        EXPECT_TRUE(PresetManager::instance()->presetExists(name)) << name.toStdString();
        EXPECT_EQ(PresetManager::instance()->buttonForPreset(name), 0) << name.toStdString();
    }
    EXPECT_EQ(PresetManager::instance()->presetForButton(7), QString());
    EXPECT_EQ(PresetManager::instance()->presetForButton(0), QString());
    EXPECT_EQ(PresetManager::instance()->presetForButton(25), QString());
    EXPECT_EQ(
        rowTexts(*screenLoadPreset),
        QStringList({"Button5 [5]", "Button12 [12]", "Button0", "Button25", "Button7a",
                     "Button99999999999999999999", "Studio", "XButton7", "alpha", "button7"}));
    // The save list keeps its 24 entries, with the same names after them.
    EXPECT_EQ(rowTexts(*screenSavePreset).mid(0, 24), buttonEntries());
    EXPECT_EQ(rowTexts(*screenSavePreset).size(), 24 + 8);

    // An entry numbered like a button but with leading zeros is the button's.
    sendLine(QStringLiteral("NEW /MEDIA/PRESET/Button07"));
    EXPECT_EQ(PresetManager::instance()->presetForButton(7), "Button07");
    EXPECT_EQ(screenSavePreset->rowForButton(7)->name(), "Button07");
}

TEST_F(PresetScreensTest, ALossOfTheConnectionEmptiesTheLoadListUntilTheNextIdentification)
{
    identify(kButtonFrame);
    QSignalSpy changes(Bx3Manager::instance(), &Bx3Manager::connectionStateChanged);
    daemon_.drop();
    ASSERT_TRUE(processEventsUntil([&] { return changes.size() >= 2; }));
    EXPECT_EQ(changes.first().first().toBool(), false);
    EXPECT_EQ(rowTexts(*screenLoadPreset), QStringList());
    EXPECT_EQ(rowTexts(*screenSavePreset), buttonEntries());
    EXPECT_FALSE(PresetManager::instance()->presetExists(QStringLiteral("Studio")));
    EXPECT_EQ(PresetManager::instance()->presetForButton(12), "Button12");

    // The node is not opened again with the connection, only by the
    // identification that the part number's answer makes.
    EXPECT_EQ(requestsSent(4), QStringList({"NNNN#GET /.PartNumber"}) + kIdentification);
    settle();
    takeRequests();
    EXPECT_EQ(rowTexts(*screenLoadPreset),
              QStringList({"Button5 [5]", "Button12 [12]", "Studio", "alpha"}));
    EXPECT_EQ(rowTexts(*screenSavePreset), buttonEntries() + QStringList({"Studio", "alpha"}));

    // The loss gives up the subscription: on a live connection that is a CLOSE.
    PresetManager::instance()->connectionStateChanged(false);
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"CLOSE /MEDIA/PRESET"}));
}

TEST_F(PresetScreensTest, AButtonSaveSavesIntoTheButtonsPresetAndCreatesItOnlyWhenMissing)
{
    identify(kButtonFrame);
    sendLine(QStringLiteral("NEW /MEDIA/PRESET/Button7"));
    PresetManager* presets = PresetManager::instance();
    presets->savePresetByButtonNum(7);
    presets->savePresetByButtonNum(8);
    presets->loadPresetByButtonNum(5);
    // A button without a preset loads the empty name, which the daemon refuses.
    presets->loadPresetByButtonNum(9);
    presets->savePresetByButtonNum(0);
    presets->savePresetByButtonNum(25);
    presets->loadPresetByButtonNum(25);
    EXPECT_EQ(
        requestsBeforeWitness(),
        QStringList({"NNNN#CALL /MEDIA/PRESET/Button7:save()",
                     "NNNN#CALL /MEDIA/PRESET:create(Button8,AUDIO,VIDEO)",
                     "NNNN#CALL /MEDIA/PRESET/Button5:load()", "NNNN#CALL /MEDIA/PRESET/:load()"}));

    // The pool opens the questions of a pressed button the same way.
    screenConfirmSavePreset->setPreset(presets->presetForButton(9), presets->buttonPresetExists(9),
                                       9);
    open(screenConfirmSavePreset);
    EXPECT_TRUE(topTexts().contains(QStringLiteral("Do you want to create preset\n\"Button9\"?")))
        << topTexts().join(QLatin1Char('|')).toStdString();
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({"NNNN#CALL /MEDIA/PRESET:create(Button9,AUDIO,VIDEO)"}));
    waitForSlide(screenConfirmSavePreset);

    screenPresetWarning->setButton(3);
    open(screenPresetWarning);
    EXPECT_EQ(topTexts(),
              QStringList({"WARNING", "There's no preset assigned for\nButton3", "Back"}));
}

TEST_F(PresetScreensTest, ANameThatWouldChangeTheRequestIsListedButNeverSent)
{
    identify(kButtonFrame);
    sendLine(QStringLiteral("NEW /MEDIA/PRESET/A(1)"));
    EXPECT_TRUE(screenLoadPreset->rowForName(QStringLiteral("A(1)")) != nullptr);
    openList(false);
    choose(screenLoadPreset, QStringLiteral("A(1)"));
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(top(), screenLoadPreset);
    waitForSlide(screenConfirmLoadPreset);
    EXPECT_EQ(log_.count(QStringLiteral("Refused to send a preset call for the name \"A(1)\"")), 1)
        << log_.messages().join(QLatin1Char('\n')).toStdString();

    // Overwriting it, and creating a preset of that name, are refused too.
    for (const bool exists : {true, false}) {
        screenConfirmSavePreset->setPreset(QStringLiteral("A(1)"), exists, 0);
        open(screenConfirmSavePreset);
        pressKeys(QStringLiteral("Return"));
        waitForSlide(screenConfirmSavePreset);
    }
    EXPECT_EQ(log_.count(QStringLiteral("Refused to send a preset call for the name \"A(1)\"")), 2);
    EXPECT_EQ(log_.count(QStringLiteral("Refused to create a preset named \"A(1)\"")), 1);
    EXPECT_EQ(requestsBeforeWitness(), QStringList());

    for (const char* name : {"A(1)", "a b", "a\tb", "a\rb", "a\nb", "a)", "a:b", "a.b", "a#b",
                             "a%b", "a\\b", "a,b", "a/b", "/", "a{b", "a}b"}) {
        EXPECT_FALSE(PresetManager::isSafeName(QString::fromLatin1(name))) << name;
    }
    for (const char* name : {"Studio", "Button7", "night_2-b", ""}) {
        EXPECT_TRUE(PresetManager::isSafeName(QString::fromLatin1(name))) << name;
    }
}

// Hundreds of presets in one write of the daemon (another client making
// them, a listing after a reconnection) end in the same order as one at a
// time, each list hovered on its first row, and the key typed right after
// acts on what it shows.
TEST_F(PresetScreensTest, HundredsOfNewPresetsInOneWriteEndInListOrderAndTheNextKeyActs)
{
    identify(kButtonFrame);
    openList(false);
    QStringList names;
    QString burst;
    // Made in falling order, upper and lower case mixed, with two buttons.
    for (int n = 300; n >= 1; --n) {
        names.append(QStringLiteral("%1%2")
                         .arg(n % 2 == 0 ? "Show" : "east")
                         .arg(n, 3, 10, QLatin1Char('0')));
    }
    names.append({QStringLiteral("Button9"), QStringLiteral("Button3")});
    for (const QString& name : qAsConst(names)) {
        burst += QStringLiteral("NEW /MEDIA/PRESET/") + name + QStringLiteral("\r\n");
    }
    daemon_.send(burst);
    settle();
    QStringList others = names.mid(0, 300) + QStringList({"Studio", "alpha"});
    std::sort(others.begin(), others.end());
    EXPECT_EQ(rowTexts(*screenLoadPreset),
              QStringList({"Button3 [3]", "Button5 [5]", "Button9 [9]", "Button12 [12]"}) + others);
    EXPECT_EQ(rowTexts(*screenSavePreset), buttonEntries() + others);
    EXPECT_EQ(takeRequests().filter(QStringLiteral("#GET /SYS.Witness")).size(), 1);

    // The first row, marked, is what Return opens.
    ASSERT_EQ(top(), screenLoadPreset);
    press(Qt::Key_Return);
    ASSERT_EQ(top(), screenConfirmLoadPreset);
    waitForSlide(screenConfirmLoadPreset);
    EXPECT_EQ(question().value(1), QStringLiteral("Do you want to load preset\n\"Button3\"?"));
}
