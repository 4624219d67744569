// The filled property table: its paths, its options and which of the
// properties sharing a path stays registered.
#include "PanelTestSupport.h"
#include "frontpanel/protocol/PropertyTable.h"

#include <algorithm>
#include <vector>

TEST(PropertyTableTest, EveryEntryIsRegisteredAndSharedPathsKeepTheLastFilled)
{
    // Tests before this one in the process took table paths over (a port
    // list's own properties) or dropped them (a copy given an instance): the
    // table's properties register again as initProperties left them, without
    // an instance and in its order.
    const std::vector<Bx3Property*> table = tableProperties();
    // Where several properties share a path, the later registration takes it from the earlier one,
    // so the order of this loop decides which property the checks below find there.
    for (Bx3Property* property : table) {
        property->setInstance(QString());
    }
    // 132 properties; three share EnableHPD, three Conversion, three
    // EMBEDDEDAUDIO.AudioMode and two HdcpVersion.
    EXPECT_EQ(table.size(), 132u);
    int tablePaths = 0;
    for (const QString& path : Bx3Property::registeredPaths()) {
        // The registry can also hold paths of properties outside the table. Comparing addresses
        // counts a path only when one of the table's own objects holds it, not a copy with the
        // same path.
        const Bx3Property* registered = Bx3Property::registeredAt(path);
        tablePaths += std::count(table.begin(), table.end(), registered) != 0 ? 1 : 0;
    }
    // A path shared by three properties hides two of them and one shared by two hides one: 132 -
    // (2 + 2 + 2 + 1) = 125.
    EXPECT_EQ(tablePaths, 125);
    struct Case
    {
        const char* path;
        const char* text;
        const char* value;
    };
    // For a shared path the text tells which property won: "DP Only" becomes "HDMI" through the
    // options of propOutAudioModeDp. Rows such as "Auto" or "P#2" check texts that go to the
    // daemon unchanged.
    const Case cases[] = {
        {"/MEDIA/PORTS/VIDEO/SETTINGS.EnableHPD", "Forced On", "ON"},  // propInHotplugOnOff
        {"/MEDIA/PORTS/VIDEO/SETTINGS.EnableHPD", "Auto", "Auto"},
        {"/MEDIA/PORTS/VIDEO/SETTINGS.Conversion", "RGB to YUV420", "420"},  // propInConversion
        {"/MEDIA/PORTS/VIDEO/SETTINGS.Conversion", "Passthrough", "Passthrough"},
        {"/MEDIA/PORTS/VIDEO/EMBEDDEDAUDIO.AudioMode", "DP Only", "HDMI"},  // propOutAudioModeDp
        {"/MEDIA/PORTS/VIDEO/SETTINGS.HdcpVersion", "HDCP 1.4 only", "HDCP 1.4 only"},
        {"/MANAGEMENT/NETWORK.DhcpEnabled", "Disabled", "false"},
        {"/SYS/CECU/BUZZER.Enabled", "On", "true"},
        {"/MEDIA/PORTS/VIDEO/STATUS.TmdsClockRate", "1/40", "true"},
        {"/MANAGEMENT/SERIAL.Protocol", "P#2", "P#2"},
    };
    for (const Case& c : cases) {
        // The lookup has nothing but the path to go by, so a wrong winner on a shared path shows
        // up here as a wrong value.
        EXPECT_EQ(bx3ValueForPath(c.path, c.text), c.value) << c.path << " " << c.text;
    }
}

TEST(PropertyTableTest, PathsAndOptionsAreTheDaemons)
{
    EXPECT_EQ(propSerialProtocol.options(), (QStringList{"BX2", "P#2", "BX3"}));
    EXPECT_EQ(propSerialBaudrate.options(),
              (QStringList{"9600", "19200", "38400", "57600", "115200"}));
    // The value "1" comes back as it is, while "2" is turned into a descriptive text.
    EXPECT_EQ(propInHdcpVersionReduced.toText("1"), "1");
    EXPECT_EQ(propInHdcpVersionReduced.toText("2"), "HDCP 2.2 or HDCP 1.4");
    EXPECT_EQ(propDhcpEnabled.options(), (QStringList{"Enabled", "Disabled"}));
    EXPECT_EQ(propPartNumber.readPath(), "/.PartNumber");
    EXPECT_EQ(propEmpty.readPath(), "/empty.empty");
    EXPECT_EQ(propAddonHwVersion13.readPath(), "/MANAGEMENT/UID.AddonHwVersion13");
    EXPECT_EQ(propPresetButton8AssignedPreset.readPath(), "/MEDIA/PRESET.Button8AssignedPreset");
    // A method path joins node and name with a colon, where a read path has a dot.
    EXPECT_EQ(propCurrentTime.methodPath(), "/MANAGEMENT/DATETIME:setTime");
    EXPECT_EQ(propEdidNode.readPath(), "/EDID");

    // A copy takes the instance, so the table's own object keeps its empty one. The instance goes
    // between the port node and what follows: "/O2" gives "/MEDIA/PORTS/VIDEO/O2.*", and "/I5"
    // below lands before "/STATUS".
    Bx3Property port = propPortAll;
    port.setInstance(QStringLiteral("/O2"));
    EXPECT_EQ(port.readPath(), "/MEDIA/PORTS/VIDEO/O2.*");
    port = propPortStatusAll;
    port.setInstance(QStringLiteral("/I5"));
    EXPECT_EQ(port.readPath(), "/MEDIA/PORTS/VIDEO/I5/STATUS.*");
    port = propAnalogBalance;
    port.setInstance(QStringLiteral("/O1"));
    EXPECT_EQ(port.methodPath(), "/MEDIA/PORTS/VIDEO/O1/ANALOGAUDIO:stepBalance");
    port = propBoardVoltage11_3V3;
    port.setInstance(QStringLiteral("/OB2"));
    EXPECT_EQ(port.readPath(), "/SYS/OB2/HEALTH.Voltage11_3V3");
}

TEST_F(Bx3Test, TableEntriesWriteTheDaemonsValues)
{
    connect();
    daemon_.setAnswering(false);
    RecordingSink sink;
    sink.write(propDhcpEnabled, QStringLiteral("Disabled"));
    // This entry is written by calling a method with the value in parentheses; its two neighbours
    // are written with SET, their texts turned into false and true.
    sink.write(propLcdBrightness, QStringLiteral("7"));
    sink.write(propSerialEnabled, QStringLiteral("Enabled"));
    ASSERT_TRUE(daemon_.waitForLines(3));
    // The request numbers are compared literally, counting up from 0000 in the order of the
    // writes, so an extra request or a changed order fails here.
    EXPECT_EQ(takeRequests(), (QStringList{"0000#SET /MANAGEMENT/NETWORK.DhcpEnabled=false",
                                           "0001#CALL /SYS/CECU/LCD:changeBrightness(7)",
                                           "0002#SET /MANAGEMENT/SERIAL.Enabled=true"}));
}
