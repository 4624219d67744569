#include "app/SerialControllerNode.h"

#include "FreshSystemRoot.h"
#include "SettingsDatabase.h"
#include "objecttree/PropertyDescriptorList.h"
#include "protocol/FdProtocolClientServerThread.h"
#include "protocol/SerialProtocolClient.h"
#include "runtime/SystemRoot.h"
#include "support/StandInDevices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* kPath = "/MANAGEMENT/SERIAL";

// The serial port behind a stand-in UART driver, its client, and the node
// where the daemon puts it, over a database that survives a "restart".
class SerialControllerNodeTest : public ::testing::Test
{
protected:
    SerialControllerNodeTest()
    {
        // The device must exist before build(), which opens the client on it.
        devices_.addNode(bxr::SystemRoot::resolve("/dev/ttymxc0"), pty_.slave());
        database_ = std::make_unique<SettingsDatabase>();
        build();
    }
    ~SerialControllerNodeTest() override
    {
        // The tree goes before the database, so that no node outlives the store its settings are
        // kept in.
        releaseTree();
        database_.reset();
    }

    // As the serial port's set-up does: the client opens the port, the
    // factory makes the node, the node goes into the tree and loads.
    void build()
    {
        client_ = std::make_unique<SerialProtocolClient>(&thread_, "/dev/ttymxc0");
        // ASSERT returns from build() only, not from the constructor that calls it. After a
        // failure here node_ is still null.
        ASSERT_EQ(client_->open(), 0);
        top_ = std::make_shared<Bx3Node>("");
        management_ = std::make_shared<Bx3Node>("MANAGEMENT");
        top_->addChildNode(management_);
        std::shared_ptr<Bx3Node> made = factory_.createNode("SERIAL", client_.get());
        node_ = std::dynamic_pointer_cast<SerialControllerNode>(made);
        ASSERT_NE(node_, nullptr);
        management_->addChildNode(node_);
    }
    // Answers whether the port ended up enabled: false for a stored "false", true for the
    // defaults.
    bool load() { return factory_.initNode(node_); }
    void releaseTree()
    {
        node_.reset();
        management_.reset();
        top_.reset();
        // The client goes last because the node was made with a bare pointer to it.
        client_.reset();
    }
    bool restart()
    {
        releaseTree();
        database_->close();
        database_->open();
        build();
        return load();
    }

    Bx3ErrorCodes_t set(const char* property, const char* text)
    {
        char value[Bx3Node::kEchoSize] = {};
        // The zeroed buffer and the size less one keep the text terminated, however long it is.
        strncpy(value, text, sizeof(value) - 1);
        return node_->setPropertyValue(property, value, sizeof(value));
    }
    std::string get(const char* property)
    {
        std::string text;
        EXPECT_EQ(node_->getPropertyPointer(property)->getValueText(text), BX3_OK);
        return text;
    }
    Bx3ErrorCodes_t call(const char* method)
    {
        char out[64] = {};
        return node_->callMethod(method, "", out, sizeof(out));
    }

    // The line as the UART driver holds it, "9600 7E2".
    std::string line() const
    {
        const termios& t = terminal_.attributes;
        const speed_t speeds[] = {B200,  B300,  B600,   B1200,  B1800,  B2400,
                                  B4800, B9600, B19200, B38400, B57600, B115200};
        const char* names[] = {"200",  "300",  "600",   "1200",  "1800",  "2400",
                               "4800", "9600", "19200", "38400", "57600", "115200"};
        // Stays "?" when the rate is not in the table, so that an unexpected speed fails the
        // comparison.
        std::string text = "?";
        for (size_t i = 0; i < sizeof(speeds) / sizeof(speeds[0]); ++i) {
            if (cfgetospeed(&t) == speeds[i]) {
                text = names[i];
            }
        }
        text += (t.c_cflag & CSIZE) == CS7 ? " 7" : " 8";
        // Without PARENB there is no parity. With CMSPAR the parity bit is fixed, and PARODD then
        // chooses mark over space instead of odd over even.
        if ((t.c_cflag & PARENB) == 0) {
            text += "N";
        } else if ((t.c_cflag & CMSPAR) != 0) {
            text += (t.c_cflag & PARODD) != 0 ? "M" : "S";
        } else {
            text += (t.c_cflag & PARODD) != 0 ? "O" : "E";
        }
        text += (t.c_cflag & CSTOPB) != 0 ? "2" : "1";
        return text;
    }

    FreshSystemRoot root_;
    StandInDevices devices_;
    PseudoTerminal pty_;
    FakeTerminalIo terminal_;
    FdProtocolClientServerThread thread_{"FdClientHandler", 0, 100};
    std::unique_ptr<SettingsDatabase> database_;
    SerialControllerNode::Factory factory_;
    std::unique_ptr<SerialProtocolClient> client_;
    std::shared_ptr<Bx3Node> top_, management_;
    std::shared_ptr<SerialControllerNode> node_;
};

TEST_F(SerialControllerNodeTest, FreshDatabaseGivesTheFactorySettingsAndServesThePort)
{
    // A second stop bit is left in the UART, so "8N1" below proves that loading writes the line
    // and does not merely find it right.
    terminal_.attributes.c_cflag |= CSTOPB;  // whatever the UART held before

    EXPECT_TRUE(load());

    EXPECT_EQ(get("Protocol"), "BX3");
    EXPECT_EQ(get("Enabled"), "true");
    EXPECT_EQ(get("Baudrate"), "115200");
    EXPECT_EQ(get("DataBits"), "8");
    EXPECT_EQ(get("StopBits"), "1");
    EXPECT_EQ(get("Parity"), "None");
    EXPECT_EQ(get("Text"), "SERIAL");
    EXPECT_TRUE(client_->isEnabled());
    EXPECT_EQ(line(), "115200 8N1");
    EXPECT_EQ(database_->stored(kPath, "Enabled"), "true");
    EXPECT_EQ(database_->stored(kPath, "Protocol"), "BX3");
}

TEST_F(SerialControllerNodeTest, SettingsReachThePortAtOnceAndSurviveARestart)
{
    load();

    EXPECT_EQ(set("Baudrate", "9600"), BX3_OK);
    EXPECT_EQ(line(), "9600 8N1");
    EXPECT_EQ(set("DataBits", "7"), BX3_OK);
    EXPECT_EQ(set("Parity", "even"), BX3_OK);
    EXPECT_EQ(set("StopBits", "2"), BX3_OK);
    EXPECT_EQ(line(), "9600 7E2");
    // The text is matched without regard to case, but the answer uses the table's spelling: "even"
    // comes back as "Even".
    EXPECT_EQ(get("Parity"), "Even");
    EXPECT_EQ(client_->getBaudRate(), SerialPortBaudrate::Baud9600);
    EXPECT_EQ(database_->stored(kPath, "Baudrate"), "9600");

    // Wipes the line, so the settings found after the restart can only come from the database.
    terminal_.attributes = termios{};
    EXPECT_TRUE(restart());

    EXPECT_EQ(get("Baudrate"), "9600");
    EXPECT_EQ(get("Parity"), "Even");
    EXPECT_EQ(line(), "9600 7E2");
    EXPECT_EQ(client_->getParity(), SerialPortParity::Even);
}

TEST_F(SerialControllerNodeTest, ValuesOutsideTheTablesAreRefused)
{
    load();
    // Counting the writes to the UART proves that a bad value is refused before the port is
    // touched, not set and then taken back.
    const int setsBefore = terminal_.sets;
    struct Case
    {
        const char* property;
        const char* text;
    };
    // Near misses as well as nonsense: 115201 is one above a valid rate, and "Evenly" begins with
    // a valid word, so a prefix match is not enough.
    const Case cases[] = {{"Baudrate", "0"},   {"Baudrate", "115201"}, {"Baudrate", ""},
                          {"StopBits", "1.5"}, {"DataBits", "9"},      {"Parity", "Evenly"},
                          {"Protocol", "BX4"}, {"Enabled", "yes"}};
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.property, c.text), BX3_INVALID_VALUE) << c.property << "=" << c.text;
    }
    EXPECT_EQ(terminal_.sets, setsBefore);
    EXPECT_EQ(line(), "115200 8N1");
}

TEST_F(SerialControllerNodeTest, ProtocolChoiceIsStoredAndTheCurrentOneChangesNothing)
{
    load();

    EXPECT_EQ(set("Protocol", "bx3"), BX3_OK);
    EXPECT_EQ(get("Protocol"), "BX3");
    EXPECT_EQ(set("Protocol", "p#2"), BX3_OK);
    EXPECT_EQ(get("Protocol"), "P#2");
    EXPECT_EQ(database_->stored(kPath, "Protocol"), "P#2");
    // The serial client keeps speaking what it was made with.
    EXPECT_EQ(client_->getProtocolType(), ProtocolType::BX3);

    restart();
    EXPECT_EQ(get("Protocol"), "P#2");
}

TEST_F(SerialControllerNodeTest, TextChangesButNotTheNodeName)
{
    load();

    EXPECT_EQ(set("Text", "Desk"), BX3_OK);
    // Too long a text is cut and still accepted: of 80 characters, 64 are kept.
    EXPECT_EQ(set("Text", std::string(80, 'x').c_str()), BX3_OK);

    EXPECT_EQ(get("Text"), std::string(64, 'x'));
    EXPECT_STREQ(node_->getName(), "SERIAL");
    EXPECT_EQ(management_->getChildNode("SERIAL"), node_);
}

TEST_F(SerialControllerNodeTest, EnabledSwitchesThePortAndAStoredOffIsHonouredAtStart)
{
    load();

    EXPECT_EQ(set("Enabled", "false"), BX3_OK);
    EXPECT_FALSE(client_->isEnabled());
    EXPECT_EQ(database_->stored(kPath, "Enabled"), "false");

    // False is the expected answer here: the load worked, but the port stays off as stored.
    EXPECT_FALSE(restart());
    EXPECT_EQ(get("Enabled"), "false");
    EXPECT_FALSE(client_->isEnabled());

    EXPECT_EQ(set("Enabled", "1"), BX3_OK);
    EXPECT_TRUE(client_->isEnabled());
}

TEST_F(SerialControllerNodeTest, FactoryDefaultRestoresThePortAndProtocolButKeepsSwitchAndText)
{
    load();
    set("Baudrate", "1200");
    set("Parity", "Odd");
    set("StopBits", "2");
    set("DataBits", "7");
    set("Protocol", "BX2");
    set("Text", "Desk");
    set("Enabled", "false");

    // Runs while the port is switched off, and the line must be reset all the same.
    EXPECT_EQ(call("factoryDefault"), BX3_OK);

    EXPECT_EQ(get("Baudrate"), "115200");
    EXPECT_EQ(get("DataBits"), "8");
    EXPECT_EQ(get("StopBits"), "1");
    EXPECT_EQ(get("Parity"), "None");
    EXPECT_EQ(get("Protocol"), "BX3");
    EXPECT_EQ(get("Text"), "Desk");
    EXPECT_EQ(get("Enabled"), "false");
    EXPECT_EQ(line(), "115200 8N1");
    EXPECT_EQ(database_->stored(kPath, "Baudrate"), "115200");
    EXPECT_EQ(call("clearSubscriptions"), BX3_OK);
}

TEST_F(SerialControllerNodeTest, FactoryDefaultThatThePortRefusesFailsAndKeepsTheLine)
{
    load();
    ASSERT_EQ(set("Baudrate", "1200"), BX3_OK);
    ASSERT_EQ(set("Parity", "Odd"), BX3_OK);
    // Makes reading the UART's attributes fail, so the reset cannot go through. The node, the line
    // and the database must then all keep the old values and not end up half reset.
    terminal_.failGet = EIO;

    EXPECT_EQ(call("factoryDefault"), BX3_INTERNAL_ERROR);

    EXPECT_EQ(line(), "1200 8O1");
    EXPECT_EQ(get("Baudrate"), "1200");
    EXPECT_EQ(get("Parity"), "Odd");
    EXPECT_EQ(database_->stored(kPath, "Baudrate"), "1200");
}

TEST_F(SerialControllerNodeTest, UnreadableStoredValuesFallBackToTheDefaults)
{
    database_->store(kPath, "Baudrate", "fast");
    database_->store(kPath, "Parity", "Mark");
    database_->store(kPath, "Protocol", "BX9");
    database_->store(kPath, "Enabled", "maybe");
    database_->store(kPath, "Text", "Rack");

    EXPECT_TRUE(load());

    EXPECT_EQ(get("Baudrate"), "115200");
    // Each stored value is judged on its own: "Mark" is valid and stays, while the unusable values
    // around it give way to their defaults. This is why the line ends as 8M1.
    EXPECT_EQ(get("Parity"), "Mark");
    EXPECT_EQ(get("Protocol"), "BX3");
    EXPECT_EQ(get("Enabled"), "true");
    EXPECT_EQ(get("Text"), "Rack");
    EXPECT_EQ(line(), "115200 8M1");
}

TEST_F(SerialControllerNodeTest, ASettingThePortRefusesIsNeitherStoredNorAnswered)
{
    load();
    // A UART without 7-bit characters.
    terminal_.adjust = [](termios* t) {
        // Whatever character size is asked for, CS8 is what the attributes end up with. The set
        // itself reports no error, so the refusal shows only in the size that results.
        t->c_cflag = (t->c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
    };

    EXPECT_EQ(set("DataBits", "7"), BX3_INTERNAL_ERROR);

    // The old value must stand in all four places: the node, the client, the database and the
    // UART.
    EXPECT_EQ(get("DataBits"), "8");
    EXPECT_EQ(client_->getDataBits(), SerialPortDataBits::Eight);
    EXPECT_EQ(database_->stored(kPath, "DataBits"), "8");
    EXPECT_EQ(line(), "115200 8N1");

    // What the port takes still goes through.
    EXPECT_EQ(set("Parity", "odd"), BX3_OK);
    EXPECT_EQ(line(), "115200 8O1");
}

TEST_F(SerialControllerNodeTest, ShowsItsPropertiesAndMethodsInOrder)
{
    PropertyDescriptorList list;
    ASSERT_EQ(node_->getPropertyList(&list), BX3_OK);
    const char* expected[] = {"Protocol", "Enabled", "Baudrate", "DataBits",
                              "StopBits", "Parity",  "Text"};
    // The count is asserted first because the loop uses fixed indexes up to 6.
    ASSERT_EQ(list.getPropertyCount(), 7u);
    for (unsigned i = 0; i < 7; ++i) {
        EXPECT_STREQ(list.getPropertyDescriptorByIndex(i)->name, expected[i]);
    }
    // Manuals are compared character by character, so the two spaces before "port" belong to the
    // expected text.
    EXPECT_STREQ(node_->getProperty("Text")->getManual(), "[<port_text>] User defined  port text.");
    EXPECT_STREQ(node_->getProperty("Protocol")->getManual(),
                 "[BX2 | BX3 | P#2] The used protocol: BX3, BX2 or P#2");
    EXPECT_STREQ(node_->getMethod("factoryDefault")->getManual(), "Factory reset");
    EXPECT_EQ(node_->getMethod("clearSubscriptions")->getArgumentCount(), 0u);
}

}  // namespace
