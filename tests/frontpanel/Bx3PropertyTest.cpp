// Paths, instances, option texts and the global path map of the bound
// properties; writing through them reaches the daemon as SET or CALL.
#include "PanelTestSupport.h"
#include "frontpanel/protocol/Bx3Property.h"

#include <memory>

namespace {

// The result is a temporary. An object built from it, as make_unique does below, is a copy and
// stands in no path map until registerPath() is called on it.
Bx3Property enabledProperty(const QString& path)
{
    Bx3Property property;
    property.setPath(path);
    property.addOption(QStringLiteral("true"), QStringLiteral("Enabled"));
    property.addOption(QStringLiteral("false"), QStringLiteral("Disabled"));
    return property;
}

}  // namespace

TEST(Bx3PropertyTest, OptionsMapValuesToTextsAndBack)
{
    const Bx3Property property = enabledProperty(QStringLiteral("/T/OPTIONS.Enabled"));
    EXPECT_EQ(property.toText("true"), "Enabled");
    EXPECT_EQ(property.toValue("Disabled"), "false");
    // "1" is not an option's value and "Maybe" is not an option's text, so both directions hand
    // back their input unchanged.
    EXPECT_EQ(property.toText("1"), "1");
    EXPECT_EQ(property.toValue("Maybe"), "Maybe");
    EXPECT_EQ(property.options(), (QStringList{"Enabled", "Disabled"}));
    Bx3Property plain;
    // With a single argument the value also serves as its own display text.
    plain.addOption(QStringLiteral("9600"));
    EXPECT_EQ(plain.toText("9600"), "9600");
    EXPECT_EQ(plain.options(), QStringList{"9600"});
}

TEST(Bx3PropertyTest, PartsAreJoinedWithTheInstance)
{
    Bx3Property port;
    port.setPath(QStringLiteral("/T/PORTS/VIDEO"), QStringLiteral("/SETTINGS.HdcpVersion"));
    EXPECT_EQ(port.readPath(), "/T/PORTS/VIDEO/SETTINGS.HdcpVersion");
    // The instance goes between the two parts: "/T/PORTS/VIDEO" + "/I3" + "/SETTINGS.HdcpVersion".
    // The index 3 is passed on its own, not read from the text.
    port.setInstance(QStringLiteral("/I3"), 3);
    EXPECT_EQ(port.readPath(), "/T/PORTS/VIDEO/I3/SETTINGS.HdcpVersion");
    EXPECT_EQ(port.instanceIndex(), 3);
    EXPECT_FALSE(port.hasMethodPath());
    EXPECT_FALSE(port.hasWritePath());
    // A method path set after the instance still receives it, in the same place between its parts.
    port.setMethodPath(QStringLiteral("/T/PORTS/VIDEO"), QStringLiteral("/A:step"));
    EXPECT_EQ(port.methodPath(), "/T/PORTS/VIDEO/I3/A:step");

    // An empty first part: the instance is the node's path.
    Bx3Property edid;
    edid.setInstance(QStringLiteral("/T/EDID/U7"));
    edid.setPath(QString(), QStringLiteral(".MonitorName"));
    EXPECT_EQ(edid.readPath(), "/T/EDID/U7.MonitorName");
}

TEST(Bx3PropertyTest, TheLastRegisteredPropertyOfAPathConvertsItsValues)
{
    const QString path = QStringLiteral("/T/SHARED.Mode");
    Bx3Property first;
    first.setPath(QStringLiteral("/T/SHARED"), QStringLiteral(".Mode"));
    first.addOption(QStringLiteral("A"), QStringLiteral("First A"));
    Bx3Property second;
    second.setPath(QStringLiteral("/T/SHARED"), QStringLiteral(".Mode"));
    second.addOption(QStringLiteral("A"), QStringLiteral("Second A"));
    // `second` registered last, so only its texts convert. "First A" is no text of `second` and
    // comes back unchanged.
    EXPECT_EQ(bx3ValueForPath(path, "Second A"), "A");
    EXPECT_EQ(bx3ValueForPath(path, "First A"), "First A");
    // Moving either away takes the common entry with it.
    first.setInstance(QStringLiteral("/X"));
    // `second` still has this path, yet the lookup finds nothing: the map holds one entry per
    // path, and `first` removed it when it moved.
    EXPECT_EQ(Bx3Property::registeredAt(path), nullptr);
    EXPECT_EQ(Bx3Property::registeredAt("/T/SHARED/X.Mode"), &first);
    EXPECT_EQ(bx3ValueForPath("/T/SHARED/X.Mode", "First A"), "A");
}

TEST(Bx3PropertyTest, ASinglePartIgnoresTheInstanceButRegistersAgain)
{
    Bx3Property property;
    property.setPath(QStringLiteral("/T/ONE.Part"));
    Bx3Property other;
    other.setPath(QStringLiteral("/T/ONE.Part"));
    // `other` took the entry over by registering later. The instance leaves a one-part path as it
    // is, but setting it registers `property` again, which takes the entry back.
    property.setInstance(QStringLiteral("/I1"));
    EXPECT_EQ(property.readPath(), "/T/ONE.Part");
    EXPECT_EQ(Bx3Property::registeredAt("/T/ONE.Part"), &property);
}

TEST(Bx3PropertyTest, CopiesRegisterNothingAndNoDestroyedPropertyStaysInTheMap)
{
    auto original = std::make_unique<Bx3Property>(enabledProperty(QStringLiteral("/T/COPY.On")));
    original->registerPath();
    {
        const Bx3Property copy = *original;
        EXPECT_EQ(copy.readPath(), "/T/COPY.On");
        EXPECT_EQ(Bx3Property::registeredAt("/T/COPY.On"), original.get());
    }
    // The end of the copy must not remove an entry that belongs to the original.
    EXPECT_EQ(Bx3Property::registeredAt("/T/COPY.On"), original.get());
    original.reset();
    EXPECT_EQ(Bx3Property::registeredAt("/T/COPY.On"), nullptr);
    // With nothing registered at the path there are no options to convert with, so the text itself
    // comes back.
    EXPECT_EQ(bx3ValueForPath("/T/COPY.On", "Enabled"), "Enabled");
}

TEST_F(Bx3Test, WritingADisplayTextSetsOrCallsItsValue)
{
    connect();
    daemon_.setAnswering(false);
    RecordingSink sink;
    const Bx3Property serial = enabledProperty(QStringLiteral("/T/SERIAL.Enabled"));
    sink.write(serial, QStringLiteral("Enabled"));
    Bx3Property stepped = enabledProperty(QStringLiteral("/T/LEVEL.Value"));
    // A method path turns the write into a CALL with the value as its argument, in place of a SET
    // on the read path.
    stepped.setMethodPath(QStringLiteral("/T/LEVEL:change"));
    sink.write(stepped, QStringLiteral("Disabled"));
    // A property without paths sends nothing and uses up no request number: the next write is
    // 0002.
    sink.write(Bx3Property(), QStringLiteral("Enabled"));
    // A text that is not an option passes unchanged.
    sink.write(serial, QStringLiteral("maybe"));
    ASSERT_TRUE(daemon_.waitForLines(3));
    EXPECT_EQ(takeRequests(),
              (QStringList{"0000#SET /T/SERIAL.Enabled=true", "0001#CALL /T/LEVEL:change(false)",
                           "0002#SET /T/SERIAL.Enabled=maybe"}));
}
