// The address editor, the option chooser and the wheel against the fake
// daemon: what each reads when it opens, what the keys make it write, what
// it leaves alone, and what it shows of a value the daemon no longer has.
#include "ScreenTestSupport.h"
#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenChoose.h"
#include "frontpanel/screens/ScreenData.h"
#include "frontpanel/screens/ScreenSetIp.h"
#include "frontpanel/screens/ScreenWheel.h"
#include "frontpanel/widgets/ChooseLine.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/IconGlyphs.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/NavigationManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The part before the dot is the node, which OPEN and CLOSE name; the whole path is what GET and
// SET name.
const QString kGateway = QStringLiteral("/MANAGEMENT/NETWORK.StaticGatewayAddress");
const QString kStaticIp = QStringLiteral("/MANAGEMENT/NETWORK.StaticIpAddress");
const QString kStaticMask = QStringLiteral("/MANAGEMENT/NETWORK.StaticNetworkMask");
// Must stay above kLostValueCases, which builds a request text from it while the file's constants
// are initialized from top to bottom.
const QString kDhcp = QStringLiteral("/MANAGEMENT/NETWORK.DhcpEnabled");
const QString kBaudrate = QStringLiteral("/MANAGEMENT/SERIAL.Baudrate");

// Puts a root menu under the editors, so that a test can tell an editor that closed, with root_ on
// top, from one that stayed. The helpers read a chooser's rows as texts.
class ValueEditorsTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        root_ = openRootMenu(QStringLiteral("Network Settings"));
    }
    // As the entry opens its editor: title, property, push.
    template <typename Editor>
    void openEditor(Editor* editor, const QString& title, Bx3Property* property)
    {
        // Title and property are set before the push, so the screen already knows them when it
        // appears. A template, as the three editors are passed as their own types.
        editor->setTitle(title);
        editor->setProperty(property);
        open(editor);
    }
    // The shown text of each row of the chooser that the cursor can reach.
    static QStringList shownRows(const ScreenChoose& chooser)
    {
        // A chooser keeps rows it does not need and hides them, so going through rows() alone
        // would also list the options of an earlier property. Back is not among the rows.
        QStringList texts;
        for (const ChooseLine* row : chooser.rows()) {
            if (!row->collection->isHidden()) {
                texts.append(row->text->text());
            }
        }
        return texts;
    }
    static QStringList markedRows(const ScreenChoose& chooser)
    {
        // The mark is the label's dynamic property "set"; a label that never had it reads as
        // false. Hidden rows are looked at too, so a mark left behind on one of them would show up
        // here.
        QStringList texts;
        for (const ChooseLine* row : chooser.rows()) {
            if (row->text->property("set").toBool()) {
                texts.append(row->text->text());
            }
        }
        return texts;
    }

    ScreenData* root_ = nullptr;
};

// One run of the address editor: the daemon's value, the keys, and the address that Save must
// write.
struct AddressCase
{
    const char* name;
    const char* value;
    // Outside an octet D moves the cursor on. Return starts and ends the editing of an octet, and
    // Escape ends it with the old number. While editing, D raises by one and A lowers; E and Q do
    // the same in larger steps. In the first case three downs reach the 1, Q lowers it by ten and
    // stops at 0, and one more down reaches Save.
    const char* keys;
    // Empty: nothing is written and the editor stays until Back.
    const char* written;
};

// The cursor starts on the leftmost octet; four downs reach Save, five Back.
const AddressCase kAddressCases[] = {
    {"LowerTheLastOctetByTen", "192.168.0.1", "D D D Return Q Return D Return", "192.168.0.0"},
    {"SaveUnchanged", "10.0.0.7", "D D D D Return", "10.0.0.7"},
    {"RaiseStopsAt255", "250.1.2.3", "Return E Return D D D D Return", "255.1.2.3"},
    {"LowerStopsAt0", "0.1.2.3", "Return A A Return D D D D Return", "0.1.2.3"},
    {"EscapeRestoresTheOctet", "10.0.0.7", "D Return D D Escape D D D Return", "10.0.0.7"},
    {"ReturnKeepsTheSteps", "10.0.0.7", "D Return D D Return D D D Return", "10.2.0.7"},
    {"Back", "10.0.0.7", "Return D Return D D D D D Return", ""},
    {"Escape", "10.0.0.7", "Return E Return Escape", ""},
};

class AddressEditorKeys : public ValueEditorsTest, public ::testing::WithParamInterface<AddressCase>
{
};

}  // namespace

// Save writes the four shown octets as one address, even if none was changed. Back and Escape
// leave without a request, even after an octet was edited and kept.
TEST_P(AddressEditorKeys, WriteTheShownAddressOnSaveOnly)
{
    const AddressCase& c = GetParam();
    daemon_.setValue(kGateway, QString::fromLatin1(c.value));
    // A local, so it is destroyed before TearDown() takes the display away.
    ScreenSetIp editor(display_.get());
    openEditor(&editor, QStringLiteral("Static Gateway"), &propStaticGatewayAddress);
    // Just the one read; unlike the chooser, this editor does not open the node.
    EXPECT_EQ(requestsSent(1), QStringList({"NNNN#GET " + kGateway}));
    // The keys must wait for the answer: before it an octet steps from 0, and Save does nothing.
    ASSERT_TRUE(processEventsUntil([&] {
        return editor.shownTexts().join(QLatin1Char('.')) == QLatin1String(c.value);
    })) << editor.shownTexts().join(QLatin1Char('.')).toStdString();

    pressKeys(QString::fromLatin1(c.keys));
    const QString written = QString::fromLatin1(c.written);
    const QStringList expected =
        written.isEmpty() ? QStringList() : QStringList({"NNNN#SET " + kGateway + "=" + written});
    // Takes no count, unlike requestsSent(), so it can also show that nothing was sent.
    EXPECT_EQ(requestsBeforeWitness(), expected);
    // Each case ends with the editor closed, by Save, Back or Escape.
    EXPECT_EQ(top(), root_);
}

// With the empty prefix the names begin with the suite, as in
// AddressEditorKeys.WriteTheShownAddressOnSaveOnly/SaveUnchanged.
INSTANTIATE_TEST_SUITE_P(, AddressEditorKeys, ::testing::ValuesIn(kAddressCases),
                         [](const ::testing::TestParamInfo<AddressCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(ValueEditorsTest, TheAddressEditorShowsTheOctetsOfTheAnswer)
{
    daemon_.setValue(kGateway, QStringLiteral("192.168.0.1"));
    ScreenSetIp editor(display_.get());
    openEditor(&editor, QStringLiteral("Static Gateway"), &propStaticGatewayAddress);
    ASSERT_TRUE(processEventsUntil([&] { return topTexts().contains(QStringLiteral("192")); }));
    // The dots are texts of their own, and the title appears in capitals. Back comes before Save
    // here, although the cursor reaches Save first.
    EXPECT_EQ(topTexts(), QStringList({"STATIC GATEWAY", "192", ".", "168", ".", "0", ".", "1",
                                       "Back", "Save"}));
    // Compares the picture too, as the texts say nothing about the layout.
    EXPECT_TRUE(matchesReference(screenshot(&editor), QStringLiteral("ip-editor")));
}

// The editor is never pushed; the values are handed to propertyReceived() directly. A value is
// taken if it has the path of the current property and exactly four parts.
TEST_F(ValueEditorsTest, TheAddressEditorIgnoresAnswersThatAreNoAddressOfItsPath)
{
    ScreenSetIp editor(display_.get());
    editor.setProperty(&propStaticIpAddress);
    editor.propertyReceived(kStaticIp, QStringLiteral("10.0.0.7"));
    for (const char* wrong : {"10.0.0", "1.2.3.4.5", ""}) {
        editor.propertyReceived(kStaticIp, QString::fromLatin1(wrong));
    }
    // Well formed, but of another path, so it is ignored as well.
    editor.propertyReceived(kStaticMask, QStringLiteral("255.0.0.0"));
    EXPECT_EQ(editor.shownTexts(), QStringList({"10", "0", "0", "7"}));
    // Parts that are no numbers are shown as they came.
    editor.propertyReceived(kStaticIp, QStringLiteral("a.300..1"));
    // Only the number of parts counts. "a.300..1" splits into "a", "300", "" and "1", and neither
    // the letter, the 300 nor the empty part is turned away.
    EXPECT_EQ(editor.shownTexts(), QStringList({"a", "300", "", "1"}));
}

TEST_F(ValueEditorsTest, TheAddressEditorSavesOnlyOnceTheAnswerOfThisOpeningArrived)
{
    // The daemon stays silent, so the test decides when each answer arrives and can press keys
    // before it.
    daemon_.setAnswering(false);
    ScreenSetIp editor(display_.get());
    // Before any value an octet steps from 0, within its bounds.
    openEditor(&editor, QStringLiteral("Static IP"), &propStaticIpAddress);
    pressKeys(QStringLiteral("Return A Return Return D Return"));
    // The first edit lowers nothing to 0 and stops there, the second raises it to 1. Untouched
    // octets stay empty.
    EXPECT_EQ(editor.shownTexts(), QStringList({"1", "", "", ""}));
    pressKeys(QStringLiteral("D D D D Return"));
    // The read of the opening is the only request: Save was pressed without an answer, so it wrote
    // nothing, and the editor stayed open.
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"NNNN#GET " + kStaticIp}));
    EXPECT_EQ(top(), &editor);
    answer(kStaticIp, QStringLiteral("10.0.0.7"));
    // The answer replaces the 1 typed before it.
    ASSERT_TRUE(processEventsUntil([&] { return editor.shownTexts().join('.') == "10.0.0.7"; }));
    // The cursor still stands on Save, so one Return is enough.
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsSent(1), QStringList({"NNNN#SET " + kStaticIp + "=10.0.0.7"}));
    // The same editor is opened again next, so its slide out has to be over first.
    waitForSlide(&editor);

    // The mask's editor shows the address until its own answer comes, and
    // its Save never writes the address into the mask.
    openEditor(&editor, QStringLiteral("Static Subnet"), &propStaticNetworkMask);
    EXPECT_EQ(editor.shownTexts().join('.'), "10.0.0.7");
    // Four downs again, because a new opening puts the cursor back on the first octet.
    pressKeys(QStringLiteral("D D D D Return"));
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"NNNN#GET " + kStaticMask}));
    answer(kStaticMask, QStringLiteral("255.255.255.0"));
    ASSERT_TRUE(
        processEventsUntil([&] { return editor.shownTexts().join('.') == "255.255.255.0"; }));
    // The same press that did nothing a moment ago now writes, as the mask's own answer has come.
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsSent(1), QStringList({"NNNN#SET " + kStaticMask + "=255.255.255.0"}));
    EXPECT_EQ(top(), root_);
}

// The chooser shows captions but reads and writes the daemon's values: "Disabled" stands for
// "false", and choosing "Enabled" writes "true".
TEST_F(ValueEditorsTest, TheDhcpChooserMarksTheValueAndWritesTheSelectedOption)
{
    daemon_.setValue(kDhcp, QStringLiteral("false"));
    ScreenChoose chooser(display_.get());
    openEditor(&chooser, QStringLiteral("DHCP"), &propDhcpEnabled);
    // The chooser opens the node as well as reading the value, so it hears of changes while it is
    // shown. It closes the node on leaving.
    EXPECT_EQ(requestsSent(2), QStringList({"OPEN /MANAGEMENT/NETWORK", "NNNN#GET " + kDhcp}));
    // The rows are there before the answer; the mark comes with it.
    ASSERT_TRUE(processEventsUntil([&] { return !markedRows(chooser).isEmpty(); }));
    EXPECT_EQ(topTexts(), QStringList({"DHCP", "Enabled", "Disabled", "Back"}));
    EXPECT_EQ(markedRows(chooser), QStringList({"Disabled"}));
    EXPECT_EQ(chooser.rows().at(1)->icon->text(), IconGlyphs::kCheckCircle);
    EXPECT_TRUE(matchesReference(screenshot(&chooser), QStringLiteral("option-chooser")));

    // The cursor starts on the first row and not on the marked one, so Return alone chooses
    // "Enabled".
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(requestsSent(1), QStringList({"NNNN#SET " + kDhcp + "=true"}));
    // Choosing does not close the chooser; it takes Back or Escape to leave.
    EXPECT_EQ(top(), &chooser);
    ASSERT_TRUE(
        processEventsUntil([&] { return markedRows(chooser) == QStringList({"Enabled"}); }));
    EXPECT_EQ(chooser.rows().at(0)->icon->text(), IconGlyphs::kCheckCircle);
    // Hovered, the row that lost the mark shows the empty circle.
    pressKeys(QStringLiteral("D"));
    EXPECT_EQ(chooser.rows().at(1)->icon->text(), IconGlyphs::kCircleO);

    // A change from elsewhere moves the mark too; one for no option marks
    // no row.
    daemon_.send("CHG " + kDhcp + "=false\r\n");
    ASSERT_TRUE(
        processEventsUntil([&] { return markedRows(chooser) == QStringList({"Disabled"}); }));
    // No option has this value, so the old mark must go without a new one appearing.
    daemon_.send("CHG " + kDhcp + "=maybe\r\n");
    ASSERT_TRUE(processEventsUntil([&] { return markedRows(chooser).isEmpty(); }));

    // The cursor stood on the second row, so one down reaches Back. Leaving sends the CLOSE and no
    // SET.
    pressKeys(QStringLiteral("D Return"));
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"CLOSE /MANAGEMENT/NETWORK"}));
    EXPECT_EQ(top(), root_);
}

// One chooser serves one property after another. Going from five options to two checks that
// nothing of the first property can be seen or reached any more.
TEST_F(ValueEditorsTest, TheChooserShowsOnlyTheRowsOfTheCurrentProperty)
{
    daemon_.setValue(kBaudrate, QStringLiteral("115200"));
    daemon_.setValue(kDhcp, QStringLiteral("true"));
    ScreenChoose chooser(display_.get());
    openEditor(&chooser, QStringLiteral("Baudrate"), &propSerialBaudrate);
    EXPECT_EQ(shownRows(chooser), QStringList({"9600", "19200", "38400", "57600", "115200"}));
    ASSERT_TRUE(processEventsUntil([&] { return markedRows(chooser) == QStringList({"115200"}); }));
    pressKeys(QStringLiteral("Escape"));
    EXPECT_EQ(requestsBeforeWitness(),
              QStringList({"OPEN /MANAGEMENT/SERIAL", "NNNN#GET " + kBaudrate,
                           "CLOSE /MANAGEMENT/SERIAL"}));
    // The chooser is pushed again below, which has to wait until it has slid out.
    waitForSlide(&chooser);

    openEditor(&chooser, QStringLiteral("DHCP"), &propDhcpEnabled);
    // The three rows left over are hidden, not deleted.
    EXPECT_EQ(chooser.rows().size(), 5);
    EXPECT_EQ(shownRows(chooser), QStringList({"Enabled", "Disabled"}));
    EXPECT_EQ(topTexts(), QStringList({"DHCP", "Enabled", "Disabled", "Back"}));
    // Also proves that the mark on "115200" is gone: that row is hidden now, but markedRows()
    // would still list it.
    ASSERT_TRUE(
        processEventsUntil([&] { return markedRows(chooser) == QStringList({"Enabled"}); }));
    // Two rows, then Back: the hidden rows are never visited.
    pressKeys(QStringLiteral("D D D D Return"));
    // Two downs reach Back and the other two stay there. Had the cursor stopped on hidden rows,
    // Return would not have left the chooser; and no SET was sent.
    EXPECT_EQ(requestsBeforeWitness(), QStringList({"OPEN /MANAGEMENT/NETWORK", "NNNN#GET " + kDhcp,
                                                    "CLOSE /MANAGEMENT/NETWORK"}));
    EXPECT_EQ(top(), root_);

    // Without options only Back is left.
    Bx3Property bare;
    // Has a path but no options.
    bare.setPath(QStringLiteral("/SYS.Bare"));
    openEditor(&chooser, QStringLiteral("Bare"), &bare);
    EXPECT_TRUE(shownRows(chooser).isEmpty());
    // No down is needed, since the cursor starts on Back.
    pressKeys(QStringLiteral("Return"));
    EXPECT_EQ(top(), root_);
}

// The wheel shows one option at a time. Return starts turning it, a second Return writes the
// option reached, and Escape puts the old one back.
TEST_F(ValueEditorsTest, TheWheelWritesTheChosenOptionAndStaysOpen)
{
    daemon_.setValue(kBaudrate, QStringLiteral("57600"));
    ScreenWheel wheel(display_.get());
    openEditor(&wheel, QStringLiteral("Baudrate"), &propSerialBaudrate);
    // Like the address editor, the wheel only reads and does not open the node.
    EXPECT_EQ(requestsSent(1), QStringList({"NNNN#GET " + kBaudrate}));
    ASSERT_TRUE(processEventsUntil([&] { return wheel.shownText() == QLatin1String("57600"); }));
    EXPECT_EQ(topTexts(), QStringList({"BAUDRATE", "57600", "Back"}));
    EXPECT_TRUE(matchesReference(screenshot(&wheel), QStringLiteral("wheel-editor")));

    // The wheel stops at the last option; Escape restores without writing.
    pressKeys(QStringLiteral("Return D D D Return"));
    // The first down goes from 57600 to 115200, the last option; the two after it change nothing.
    EXPECT_EQ(requestsSent(1), QStringList({"NNNN#SET " + kBaudrate + "=115200"}));
    EXPECT_EQ(top(), &wheel);
    pressKeys(QStringLiteral("Return A A Escape"));
    // Two steps back were taken and then undone, so the value written before shows again.
    EXPECT_EQ(wheel.shownText(), "115200");
    pressKeys(QStringLiteral("D Return"));
    EXPECT_TRUE(requestsBeforeWitness().isEmpty());
    EXPECT_EQ(top(), root_);
}

namespace {

// Tells the test which of its three editors a case is about.
enum class Editor { Chooser, Wheel, Address };

// One way to lose a value, what the editor shows meanwhile, what the keys may still write, and how
// the value returns.
struct LostValueCase
{
    const char* name;
    Editor editor;
    // The notification that takes the value away; empty: the read answers
    // an error.
    const char* loss;
    // For the chooser this is the list of marked captions, so empty means that no row is marked.
    const char* shownWhileLost;
    const char* keys;
    // Empty: nothing.
    const char* written;
    // The notification that brings the value back, and what it makes the
    // editor ask; empty: none.
    const char* back;
    // A property that returns brings its value in the notification, so nothing is asked. A node
    // that returns brings none: it has to be opened and the value read again.
    QStringList backRequests;
};

// The chooser writes the option selected, which is no value of the
// daemon's; the wheel and the address editor would write what they show.
// (A chooser whose read answers an error marks no row, as every opening
// begins.)
const LostValueCase kLostValueCases[] = {
    {"ChooserWhosePropertyIsDeleted",
     Editor::Chooser,
     "DEL pr /MANAGEMENT/NETWORK.DhcpEnabled",
     "",
     "Return",
     "true",
     "NEW pr /MANAGEMENT/NETWORK.DhcpEnabled=false",
     {}},
    {"ChooserWhoseNodeIsDeleted",
     Editor::Chooser,
     "DEL /MANAGEMENT/NETWORK",
     "",
     "Return",
     "true",
     "NEW /MANAGEMENT/NETWORK",
     {"OPEN /MANAGEMENT/NETWORK", "NNNN#GET " + kDhcp}},
    {"WheelWhoseReadAnswersAnError", Editor::Wheel, "", "TBD", "Return D Return", "", "", {}},
    {"AddressEditorWhoseReadAnswersAnError",
     Editor::Address,
     "",
     "TBD.TBD.TBD.TBD",
     "D D D D Return",
     "",
     "",
     {}},
};

class LostEditorValues : public ValueEditorsTest,
                         public ::testing::WithParamInterface<LostValueCase>
{
};

}  // namespace

// A value the daemon no longer has shows as unknown: no row marked, "TBD"
// on the wheel and in the fields; what the keys would write from it is not
// written, and a value that comes again is shown.
TEST_P(LostEditorValues, ShowAnUnknownValueAndWriteNothingBuiltOnIt)
{
    const LostValueCase& c = GetParam();
    // All three are built, though only one is opened, because they must outlive the switches and
    // the lambda that refers to them.
    ScreenChoose chooser(display_.get());
    ScreenWheel wheel(display_.get());
    ScreenSetIp address(display_.get());
    QString path;
    QString value;
    Screen* editor = nullptr;
    // Gives the shown state of the chosen editor as one text, so the checks below are the same for
    // all three.
    std::function<QString()> shown;
    // The daemon needs the path before an editor opens, as the opening sends the read. That is why
    // the opening has a switch of its own further down.
    switch (c.editor) {
        case Editor::Chooser:
            path = kDhcp;
            value = QStringLiteral("false");
            shown = [&] { return markedRows(chooser).join(QLatin1Char(',')); };
            break;
        case Editor::Wheel:
            path = kBaudrate;
            value = QStringLiteral("57600");
            shown = [&] { return wheel.shownText(); };
            break;
        case Editor::Address:
            path = kGateway;
            value = QStringLiteral("192.168.0.1");
            shown = [&] { return address.shownTexts().join(QLatin1Char('.')); };
            break;
    }
    const QString loss = QString::fromLatin1(c.loss);
    daemon_.setValue(path, value);
    if (loss.isEmpty()) {
        // arg() replaces only the %1; the %E002 has no digit right after the percent sign and
        // stays as it is.
        daemon_.setError(path, QStringLiteral("pE %1 %E002: Not exists").arg(path));
    }
    switch (c.editor) {
        case Editor::Chooser:
            openEditor(&chooser, QStringLiteral("DHCP"), &propDhcpEnabled);
            editor = &chooser;
            break;
        case Editor::Wheel:
            openEditor(&wheel, QStringLiteral("Baudrate"), &propSerialBaudrate);
            editor = &wheel;
            break;
        case Editor::Address:
            openEditor(&address, QStringLiteral("Static Gateway"), &propStaticGatewayAddress);
            editor = &address;
            break;
    }
    settle();
    // The chooser shows the caption of "false", while the other two show the value itself.
    const QString known = c.editor == Editor::Chooser ? QStringLiteral("Disabled") : value;
    if (!loss.isEmpty()) {
        // Makes sure the value was there at first; otherwise an editor that never showed it would
        // pass as one that lost it.
        ASSERT_EQ(shown(), known);
        daemon_.send(loss + "\r\n");
        settle();
    }
    EXPECT_EQ(shown(), QString::fromLatin1(c.shownWhileLost));
    // Drops the requests of the opening, so that the next check sees only what the keys cause.
    requestsBeforeWitness();
    pressKeys(QString::fromLatin1(c.keys));
    const QString written = QString::fromLatin1(c.written);
    // The chooser still writes "true", since Return picks its first option and needs no old value.
    // The wheel and the address editor have only "TBD" to start from and write nothing.
    EXPECT_EQ(requestsBeforeWitness(), written.isEmpty()
                                           ? QStringList()
                                           : QStringList({"NNNN#SET " + path + "=" + written}));
    // Neither the loss nor the keys close the editor, not even Save in the address editor.
    EXPECT_EQ(top(), editor);

    const QString back = QString::fromLatin1(c.back);
    if (!back.isEmpty()) {
        // The keys have just written "true", so the daemon is given "false" again; after the
        // node's return the chooser reads it from there.
        daemon_.setValue(path, value);
        daemon_.send(back + "\r\n");
        // The value returns without a key press or a new opening.
        EXPECT_TRUE(processEventsUntil([&] { return shown() == known; })) << shown().toStdString();
        EXPECT_EQ(requestsBeforeWitness(), c.backRequests);
    }
}

INSTANTIATE_TEST_SUITE_P(, LostEditorValues, ::testing::ValuesIn(kLostValueCases),
                         [](const ::testing::TestParamInfo<LostValueCase>& param) {
                             return std::string(param.param.name);
                         });
