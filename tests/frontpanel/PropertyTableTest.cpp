// The filled property table: its paths, its options and which of the
// properties sharing a path stays registered.
#include "PanelTestSupport.h"
#include "frontpanel/protocol/PropertyTable.h"

#include <map>

namespace {

// The registry as the table filled it: editors point the shared entries at
// their ports, and a run of every test in one process (as the sanitizer
// builds do) has opened editors before this test.
std::map<QString, const Bx3Property*> filledRegistry;

class FilledRegistry : public testing::Environment
{
public:
    void SetUp() override
    {
        for (const QString& path : Bx3Property::registeredPaths()) {
            filledRegistry[path] = Bx3Property::registeredAt(path);
        }
    }
};

[[maybe_unused]] const testing::Environment* const kFilledRegistry =
    testing::AddGlobalTestEnvironment(new FilledRegistry);

}  // namespace

TEST(PropertyTableTest, EveryEntryIsRegisteredAndSharedPathsKeepTheLastFilled)
{
    // 132 properties; three share EnableHPD, three Conversion, three
    // EMBEDDEDAUDIO.AudioMode and two HdcpVersion.
    int tablePaths = 0;
    for (const auto& entry : filledRegistry) {
        tablePaths += entry.first.startsWith(QLatin1String("/T/")) ? 0 : 1;  // the tests' own
    }
    EXPECT_EQ(tablePaths, 125);
    struct Case
    {
        const char* path;
        const char* text;
        const char* value;
    };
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
        const auto entry = filledRegistry.find(QString::fromLatin1(c.path));
        ASSERT_NE(entry, filledRegistry.end()) << c.path;
        EXPECT_EQ(entry->second->toValue(QString::fromLatin1(c.text)), c.value)
            << c.path << " " << c.text;
    }
}

TEST(PropertyTableTest, PathsAndOptionsAreTheDaemons)
{
    EXPECT_EQ(propSerialProtocol.options(), (QStringList{"BX2", "P#2", "BX3"}));
    EXPECT_EQ(propSerialBaudrate.options(),
              (QStringList{"9600", "19200", "38400", "57600", "115200"}));
    EXPECT_EQ(propInHdcpVersionReduced.toText("1"), "1");
    EXPECT_EQ(propInHdcpVersionReduced.toText("2"), "HDCP 2.2 or HDCP 1.4");
    EXPECT_EQ(propDhcpEnabled.options(), (QStringList{"Enabled", "Disabled"}));
    EXPECT_EQ(propPartNumber.readPath(), "/.PartNumber");
    EXPECT_EQ(propEmpty.readPath(), "/empty.empty");
    EXPECT_EQ(propAddonHwVersion13.readPath(), "/MANAGEMENT/UID.AddonHwVersion13");
    EXPECT_EQ(propPresetButton8AssignedPreset.readPath(), "/MEDIA/PRESET.Button8AssignedPreset");
    EXPECT_EQ(propCurrentTime.methodPath(), "/MANAGEMENT/DATETIME:setTime");
    EXPECT_EQ(propEdidNode.readPath(), "/EDID");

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
    daemon.setAnswering(false);
    RecordingSink sink;
    sink.write(propDhcpEnabled, QStringLiteral("Disabled"));
    sink.write(propLcdBrightness, QStringLiteral("7"));
    sink.write(propSerialEnabled, QStringLiteral("Enabled"));
    ASSERT_TRUE(daemon.waitForLines(3));
    EXPECT_EQ(takeRequests(), (QStringList{"0000#SET /MANAGEMENT/NETWORK.DhcpEnabled=false",
                                           "0001#CALL /SYS/CECU/LCD:changeBrightness(7)",
                                           "0002#SET /MANAGEMENT/SERIAL.Enabled=true"}));
}
