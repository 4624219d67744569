/*
 * Checks the lists of input and output ports: which reads and OPENs a list sends when it is shown,
 * and how the values that come back turn six icons per port white or grey. Connection, signal,
 * embedded audio and HDCP come from properties of the port's own node, mute and lock from one
 * status list on the parent node. Values reach a list here either as lines from the fake daemon or
 * straight through valueReceived(). iconsOf() sums up a port as six digits for comparison.
 */
#include "ScreenTestSupport.h"
#include "frontpanel/screens/ScreenInOutPorts.h"
#include "frontpanel/screens/ScreenPortLayer.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QRegExp>

#include <gtest/gtest.h>

namespace {

// Ports count from 1, the list's icons from 0. An icon without the property counts as grey, since
// an invalid QVariant converts to false.
bool isWhite(const ScreenInOutPorts& list, int port, ScreenInOutPorts::Icon icon)
{
    return list.icon(port - 1, icon)->property("active").toBool();
}

// Per port: {hdcp, audio, signal, connected, muted, locked} white or not.
QString iconsOf(const ScreenInOutPorts& list, int port)
{
    // The digits follow the order of the Icon values, so "000011" is a port that is muted and
    // locked and nothing else.
    QString icons;
    for (int i = 0; i < ScreenInOutPorts::kIconCount; ++i) {
        icons +=
            isWhite(list, port, ScreenInOutPorts::Icon(i)) ? QLatin1Char('1') : QLatin1Char('0');
    }
    return icons;
}

class PortScreensTest : public ScreenTest
{
};

}  // namespace

TEST_F(PortScreensTest, AnAudioOutputListReadsAndFollowsEveryPort)
{
    ScreenPortLayer outputs(display_.get(), false);
    outputs.setTitle(QStringLiteral("Output Ports"));
    open(&outputs);
    EXPECT_EQ(topTexts(),
              QStringList({"OUTPUT PORTS", "Video Output Ports", "Audio Output Ports", "Back"}));
    takeRequests();
    // With the daemon silent the opening reads bring no values; only the CHG lines sent further
    // down can light an icon.
    daemon_.setAnswering(false);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ScreenInOutPorts& list = *outputs.audioPorts();
    ASSERT_EQ(NavigationManager::instance()->topScreen(), &list);
    waitForSlide(&list);
    EXPECT_EQ(list.title(), QStringLiteral("Audio Output Ports"));

    // An audio list asks for two properties per port and none for HDCP or embedded audio. The
    // reads go out before the first OPEN, which carries no signature: 1 + 2 * 88 = 177 reads, then
    // 1 + 88 = 89 OPENs.
    QStringList expected{QStringLiteral("NNNN#GET /MEDIA/XP/AUDIO.DestinationPortStatus")};
    for (int n = 1; n <= 88; ++n) {
        expected << QStringLiteral("NNNN#GET /MEDIA/XP/AUDIO/O%1.Connected").arg(n)
                 << QStringLiteral("NNNN#GET /MEDIA/XP/AUDIO/O%1.SignalPresent").arg(n);
    }
    expected << QStringLiteral("OPEN /MEDIA/XP/AUDIO");
    for (int n = 1; n <= 88; ++n) {
        expected << QStringLiteral("OPEN /MEDIA/XP/AUDIO/O%1").arg(n);
    }
    ASSERT_TRUE(daemon_.waitForLines(177 + 89));
    EXPECT_EQ(requestsSent(0), expected);

    daemon_.send(QStringLiteral("CHG /MEDIA/XP/AUDIO.DestinationPortStatus=U00;T00;M01;\r\n"));
    daemon_.send(QStringLiteral("CHG /MEDIA/XP/AUDIO/O40.SignalPresent=1\r\n"));
    // Lines are handled in the order sent, so once port 40 is lit the status line before it has
    // been applied too.
    ASSERT_TRUE(
        processEventsUntil([&] { return isWhite(list, 40, ScreenInOutPorts::kSignalIcon); }));
    // Port 1 has U00 and so is both muted and locked, port 3 has M01 and is muted only; port 40
    // lies past the three items and shows just its signal.
    EXPECT_EQ(iconsOf(list, 1), QStringLiteral("000011"));
    EXPECT_EQ(iconsOf(list, 2), QStringLiteral("000000"));
    EXPECT_EQ(iconsOf(list, 3), QStringLiteral("000010"));
    EXPECT_EQ(iconsOf(list, 40), QStringLiteral("001000"));
    for (int port = 1; port <= 88; ++port) {
        EXPECT_TRUE(list.icon(port - 1, ScreenInOutPorts::kHdcpIcon)->text().isEmpty());
        EXPECT_TRUE(list.icon(port - 1, ScreenInOutPorts::kAudioIcon)->text().isEmpty());
    }
    EXPECT_TRUE(matchesReference(screenshot(&list), QStringLiteral("port-list")));

    // A port row opens nothing and asks nothing.
    daemon_.setAnswering(true);
    press(Qt::Key_Return);
    EXPECT_EQ(NavigationManager::instance()->topScreen(), &list);
    settle();
    // settle() leaves its own witness read in the log, so that line alone means the key sent
    // nothing.
    EXPECT_EQ(requestsSent(0), QStringList({"NNNN#GET /SYS.Witness"}));
}

TEST_F(PortScreensTest, StatusItemsAndPortValuesLightTheirIcons)
{
    ScreenPortLayer inputs(display_.get(), true);
    ScreenPortLayer outputs(display_.get(), false);
    ScreenInOutPorts& list = *inputs.videoPorts();
    ASSERT_EQ(list.portCount(), 24);
    EXPECT_EQ(inputs.audioPorts()->portCount(), 88);
    EXPECT_EQ(iconsOf(list, 1), QStringLiteral("000000"));

    const QString status = QStringLiteral("/MEDIA/XP/VIDEO.SourcePortStatus");
    list.valueReceived(QStringLiteral("/MEDIA/XP/VIDEO/I5.Connected"), QStringLiteral("1"));
    // Only the letter counts, not the digit after it: T lights neither icon, M muted, L locked and
    // U both. Four items say nothing about port 5, which keeps its connected icon.
    list.valueReceived(status, QStringLiteral("T0;M1;L2;U3"));
    EXPECT_EQ(iconsOf(list, 1), QStringLiteral("000000"));
    EXPECT_EQ(iconsOf(list, 2), QStringLiteral("000010"));
    EXPECT_EQ(iconsOf(list, 3), QStringLiteral("000001"));
    EXPECT_EQ(iconsOf(list, 4), QStringLiteral("000011"));
    EXPECT_EQ(iconsOf(list, 5), QStringLiteral("000100"));
    // Empty, the other direction's status and items past the last port.
    list.valueReceived(status, QString());
    list.valueReceived(QStringLiteral("/MEDIA/XP/VIDEO.DestinationPortStatus"),
                       QStringLiteral("T;T;T;T"));
    // Empty items are skipped, not counted as ports: 31 U items remain, the first of them for port
    // 1, which was unlit before. Ports 1 to 24 take one each and the last seven have no port.
    list.valueReceived(status, QStringLiteral(";;U;;") + QStringLiteral("U;").repeated(30));
    EXPECT_EQ(iconsOf(list, 1), QStringLiteral("000011"));
    EXPECT_EQ(iconsOf(list, 4), QStringLiteral("000011"));

    const struct
    {
        const char* path;
        const char* value;
        int port;
        const char* icons;
    } cases[] = {
        {"/MEDIA/XP/VIDEO/I12.Connected", "1", 12, "000111"},
        {"/MEDIA/XP/VIDEO/I12.SignalPresent", "7", 12, "001111"},
        {"/MEDIA/XP/VIDEO/I12.EmbeddedAudioPresent", "1", 12, "011111"},
        {"/MEDIA/XP/VIDEO/I12.HdcpActive", "1", 12, "111111"},
        {"/MEDIA/XP/VIDEO/I12.Connected", "0", 12, "111011"},
        // Not a decimal number reads as 0.
        {"/MEDIA/XP/VIDEO/I12.HdcpActive", "true", 12, "011011"},
        {"/MEDIA/XP/VIDEO/I12.SignalPresent", "", 12, "010011"},
        // Outside the list: another direction, port 0 or past the last.
        {"/MEDIA/XP/VIDEO/O12.SignalPresent", "1", 12, "010011"},
        {"/MEDIA/XP/VIDEO/I0.Connected", "1", 1, "000011"},
        {"/MEDIA/XP/VIDEO/I25.Connected", "1", 24, "000011"},
    };
    // Each case builds on the ones before. Port 12 begins at 000011 from the U items above, then
    // gains connected, signal, audio and HDCP in turn; a 7 lights an icon just as a 1 does.
    for (const auto& c : cases) {
        list.valueReceived(QString::fromLatin1(c.path), QString::fromLatin1(c.value));
        EXPECT_EQ(iconsOf(list, c.port), QString::fromLatin1(c.icons)) << c.path << "=" << c.value;
    }
    outputs.videoPorts()->valueReceived(QStringLiteral("/MEDIA/XP/VIDEO/I12.Connected"),
                                        QStringLiteral("1"));
    EXPECT_EQ(iconsOf(*outputs.videoPorts(), 12), QStringLiteral("000000"));
    // Audio lists show nothing at the first two positions, whatever comes.
    ScreenInOutPorts& audio = *inputs.audioPorts();
    audio.valueReceived(QStringLiteral("/MEDIA/XP/AUDIO/I88.Connected"), QStringLiteral("1"));
    audio.valueReceived(QStringLiteral("/MEDIA/XP/AUDIO/I88.HdcpActive"), QStringLiteral("1"));
    EXPECT_EQ(audio.icon(87, ScreenInOutPorts::kHdcpIcon)->text(), QString());
    EXPECT_EQ(iconsOf(audio, 88).mid(3, 1), QStringLiteral("1"));
}

// What the daemon says of values it no longer has, and lines that make no
// sense: an icon whose value is gone turns grey, a node that is back is
// opened and read again, and nothing else changes. Port 5's icons start
// each case lit as far as the lines before make them.
TEST_F(PortScreensTest, AnIconWhoseValueIsGoneTurnsGreyAndFollowsItBack)
{
    const QString port = QStringLiteral("/MEDIA/XP/VIDEO/I5");
    // Stored in the daemon, not sent: the list gets them as answers to its reads, and again when
    // it reads anew.
    for (const char* name : {"Connected", "SignalPresent", "EmbeddedAudioPresent", "HdcpActive"}) {
        daemon_.setValue(port + QLatin1Char('.') + QLatin1String(name), QStringLiteral("1"));
    }
    daemon_.setValue(QStringLiteral("/MEDIA/XP/VIDEO.SourcePortStatus"),
                     QStringLiteral("T;T;T;T;U;"));
    ScreenPortLayer inputs(display_.get(), true);
    open(&inputs);
    press(Qt::Key_Return);
    ScreenInOutPorts& list = *inputs.videoPorts();
    ASSERT_EQ(NavigationManager::instance()->topScreen(), &list);
    waitForSlide(&list);
    settle();
    ASSERT_EQ(iconsOf(list, 5), QStringLiteral("111111"));
    // Drops the opening reads, so that the first case sees only its own requests.
    requestsSent(0);

    // Sent ahead of each case's lines, this lights all six icons again, so a case does not depend
    // on what the one before turned off.
    const QString lit = QStringLiteral(
        "CHG /MEDIA/XP/VIDEO/I5.Connected=1\r\nCHG /MEDIA/XP/VIDEO/I5.SignalPresent=1\r\n"
        "CHG /MEDIA/XP/VIDEO/I5.EmbeddedAudioPresent=1\r\n"
        "CHG /MEDIA/XP/VIDEO/I5.HdcpActive=1\r\n"
        "CHG /MEDIA/XP/VIDEO.SourcePortStatus=T;T;T;T;U;\r\n");
    // Only the four properties of the port's node are read again; the status list belongs to the
    // parent node, which stayed.
    const QStringList reread = {"NNNN#GET /MEDIA/XP/VIDEO/I5.Connected",
                                "NNNN#GET /MEDIA/XP/VIDEO/I5.SignalPresent",
                                "NNNN#GET /MEDIA/XP/VIDEO/I5.EmbeddedAudioPresent",
                                "NNNN#GET /MEDIA/XP/VIDEO/I5.HdcpActive"};
    const struct
    {
        const char* lines;
        const char* icons;     // of port 5 afterwards
        QStringList requests;  // sent meanwhile
    } cases[] = {
        {"DEL pr /MEDIA/XP/VIDEO/I5.SignalPresent", "110111", {}},
        {"DEL pw /MEDIA/XP/VIDEO/I5.HdcpActive=stray", "011111", {}},
        {"DEL pr /MEDIA/XP/VIDEO.SourcePortStatus", "111100", {}},
        // Back with a value, as a board brings it.
        {"DEL pr /MEDIA/XP/VIDEO/I5.SignalPresent\r\nNEW pr /MEDIA/XP/VIDEO/I5.SignalPresent=0\r\n"
         "NEW pr /MEDIA/XP/VIDEO/I5.HdcpActive=1",
         "110111",
         {}},
        // The port's node goes, and comes again: opened and read anew.
        {"DEL /MEDIA/XP/VIDEO/I5", "000011", {}},
        {"DEL /MEDIA/XP/VIDEO/I5\r\nNEW /MEDIA/XP/VIDEO/I5", "111111",
         QStringList{"OPEN /MEDIA/XP/VIDEO/I5"} + reread},
        // The list's own node goes.
        {"DEL /MEDIA/XP/VIDEO", "000000", {}},
        // Nodes and properties the list never saw, and lines without sense.
        {"NEW /MEDIA/XP/VIDEO/I99\r\nDEL /MEDIA/XP/VIDEO/I99\r\nNEW /ELSEWHERE\r\nDEL /",
         "111111",
         {}},
        {"DEL pr /MEDIA/XP/VIDEO/I6.Connected\r\nNEW pr /MEDIA/XP/VIDEO/I5.Connected\r\n"
         "DEL pr\r\nDEL\r\nNEW\r\nNEW pr /MEDIA/XP/VIDEO/I5\r\nDEL pr /MEDIA/XP/VIDEO/I5",
         "111111",
         {}},
    };
    // Removing port 5's node turns off its own four icons and leaves 000011 from the status list;
    // when NEW follows, the stored values of 1 are read back and give 111111. Removing the list's
    // node turns off all six.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        daemon_.send(lit + QString::fromLatin1(c.lines) + QStringLiteral("\r\n"));
        // The lines, then the answers to what they made the list ask.
        settle();
        settle();
        EXPECT_EQ(iconsOf(list, 5), QString::fromLatin1(c.icons));
        QStringList sent = requestsSent(0);
        sent.removeAll(QStringLiteral("NNNN#GET /SYS.Witness"));
        EXPECT_EQ(sent, c.requests);
    }

    // An error answer to a read: grey, on this visit and the next.
    daemon_.setError(port + QStringLiteral(".SignalPresent"),
                     QStringLiteral("pE /MEDIA/XP/VIDEO/I5.SignalPresent %E002: Not exists"));
    // The list reads its values on being opened, so leaving and returning makes it ask again and
    // get the error for SignalPresent; the other five icons stay lit by their stored values.
    press(Qt::Key_Escape);
    ASSERT_TRUE(
        processEventsUntil([&] { return NavigationManager::instance()->topScreen() == &inputs; }));
    waitForSlide(&inputs);
    press(Qt::Key_Return);
    waitForSlide(&list);
    settle();
    EXPECT_EQ(iconsOf(list, 5), QStringLiteral("110111"));
}
