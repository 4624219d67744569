// A configuration tool in the user network finds the controller by DNS-SD:
// the daemon publishes through a private avahi beside it, the tool browses
// through another at the far end of usr0.
#include "DaemonSession.h"
#include "support/MdnsNetwork.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using Service = MdnsNetwork::Service;
constexpr const char* kType = "_bxr3._tcp";
constexpr const char* kShippedName = "ZARN-QD24K A1B2C3";
constexpr const char* kHostNameFile = "/mnt/config/hostname";
// What a DHCP server of the user network leases usr0.
constexpr const char* kLease = "192.168.0.2/24";

bool hasText(const Service& service, const std::string& entry)
{
    return service.text.count(entry) == 1;
}

class DnsSdTest : public DaemonSession
{
protected:
    DnsSdTest()
        : controller_(makeDirectory(core_.sandbox() + "/sim/mdns")),
          user_(makeDirectory(core_.sandbox() + "/mdns-user"))
    {}

    static std::string makeDirectory(const std::string& path)
    {
        std::filesystem::create_directories(path);
        return path;
    }
    std::string coreNamespace() const { return "/proc/" + std::to_string(core_.pid()) + "/ns/net"; }
    std::string userNamespace() const { return core_.userNetwork().getPath(); }

    // The daemon on its bus, usr0 with its lease, and the tool's avahi in
    // the user network; the daemon's avahi only when asked.
    void startAll(bool controllerAvahi = true)
    {
        ASSERT_TRUE(controller_.startBus());
        startAndConnect();
        controller_.capture(coreNamespace(), {"ip", "addr", "add", kLease, "dev", "usr0"});
        ASSERT_TRUE(user_.startAvahi(userNamespace(), "zarn-usernet", "usr0-peer"));
        if (controllerAvahi) {
            ASSERT_TRUE(controller_.startAvahi(coreNamespace(), "zarn-controller", "usr0"));
        }
    }
    template <typename Check>
    bool resolves(const std::string& name, Check check, Service* found = nullptr)
    {
        return user_.waitForService(userNamespace(), kType, name, check, found);
    }
    std::string usr0Mac()
    {
        const std::string link =
            controller_.capture(coreNamespace(), {"ip", "-o", "link", "show", "usr0"});
        const std::string::size_type at = link.find("link/ether ");
        if (at == std::string::npos) {
            return "";
        }
        std::string mac = link.substr(at + 11, 17);
        std::transform(mac.begin(), mac.end(), mac.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return mac;
    }
    // What the tool sees, for a failure's report.
    std::string browsed()
    {
        std::string seen = "browsed:\n";
        for (const Service& service : user_.browse(userNamespace(), kType)) {
            seen += "  " + ::testing::PrintToString(service.name) + " on " + service.host + ":";
            for (const std::string& entry : service.text) {
                seen += " " + ::testing::PrintToString(entry);
            }
            seen += "\n";
        }
        return seen;
    }
    size_t hostnameRuns(const std::string& name)
    {
        return core_.transactions("run /bin/hostname " + name).size();
    }

    MdnsNetwork controller_;
    MdnsNetwork user_;
};

TEST_F(DnsSdTest, PublishesTheShippedControllerAndFollowsLabelAndHostName)
{
    startAll();
    Service found;
    ASSERT_TRUE(resolves(
        kShippedName, [](const Service&) { return true; }, &found))
        << core_.output();
    EXPECT_EQ(found.type, kType);
    EXPECT_EQ(found.port, "6107");
    EXPECT_EQ(found.host, "brennix-A1B2C3.local");
    EXPECT_EQ(found.address, "192.168.0.2");
    EXPECT_EQ(found.text, (std::set<std::string>{"label=ZARN-QD24K", "mac=" + usr0Mac(),
                                                 "partNumber=12345678", "remoteIPSupport=true"}));
    EXPECT_EQ(core_.readFile(kHostNameFile), "brennix-A1B2C3\n");
    EXPECT_TRUE(core_.transactions("run /bin/hostname").empty());
    // avahi's poll thread is in the thread table, under the name the main
    // thread had when the publication was made.
    ASSERT_TRUE(core_.typeKeys("t"));
    EXPECT_TRUE(waitUntil([this] {
        return core_.output().find("zarn-core-main") != std::string::npos;
    })) << core_.output();
    // Added once, and again when avahi took the host name.
    const std::string adding =
        "libAvahi;0x00000000;Adding MDNS service ZARN-QD24K A1B2C3, _bxr3._tcp on usr0 interface.";
    EXPECT_TRUE(core_.awaitLogged(adding));
    const int added = core_.countLogged(adding);

    // The label changes the TXT record of the same registration.
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/LABEL.DeviceLabel=Studio A"),
              "pw /MANAGEMENT/LABEL.DeviceLabel=Studio A");
    EXPECT_TRUE(
        resolves(kShippedName, [](const Service& s) { return hasText(s, "label=Studio A"); }));
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/LABEL.DeviceLabel="),
              "pw /MANAGEMENT/LABEL.DeviceLabel=");
    EXPECT_TRUE(resolves(kShippedName, [](const Service& s) { return hasText(s, "label"); }));
    EXPECT_EQ(core_.countLogged("Adding MDNS service"), added);
    EXPECT_TRUE(
        core_.awaitLogged("Updating MDNS service ZARN-QD24K A1B2C3, _bxr3._tcp on usr0", 2));

    // A refused name changes nothing; an accepted one reaches the file, the
    // system's stand-in and avahi.
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/NETWORK.HostName=studio_1"),
              "pE /MANAGEMENT/NETWORK.HostName %E004: Invalid value");
    EXPECT_EQ(core_.readFile(kHostNameFile), "brennix-A1B2C3\n");
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/NETWORK.HostName=studio-1"),
              "pw /MANAGEMENT/NETWORK.HostName=studio-1");
    EXPECT_EQ(core_.readFile(kHostNameFile), "studio-1\n");
    EXPECT_EQ(hostnameRuns("studio-1"), 1u);
    EXPECT_TRUE(resolves(kShippedName, [](const Service& s) { return s.host == "studio-1.local"; }))
        << core_.output();

    // The same name again: file and system again, but no change to announce.
    Bx3Client watcher(core_.connect());
    ASSERT_EQ(watcher.ask("OPEN /MANAGEMENT/NETWORK"), "o- /MANAGEMENT/NETWORK");
    std::ofstream(core_.sandbox() + kHostNameFile) << "overwritten\n";
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/NETWORK.HostName=studio-1"),
              "pw /MANAGEMENT/NETWORK.HostName=studio-1");
    EXPECT_EQ(core_.readFile(kHostNameFile), "studio-1\n");
    EXPECT_EQ(hostnameRuns("studio-1"), 2u);
    // A change that is announced, to show that the one before was not.
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/NETWORK.DhcpEnabled=false"),
              "pw /MANAGEMENT/NETWORK.DhcpEnabled=false");
    const std::vector<std::string> changes = watcher.notifications(1);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), "CHG /MANAGEMENT/NETWORK.DhcpEnabled=false");
}

TEST_F(DnsSdTest, AnErasedIdentityPublishesUnderTheSocUniqueId)
{
    const std::string directory = core_.sandbox() + "/sim";
    std::filesystem::create_directories(directory);
    const std::string erased(65536, '\xFF');
    std::ofstream(directory + "/eeprom-i2c-2-50.bin", std::ios::binary) << erased;
    startAll();
    Service found;
    ASSERT_TRUE(resolves(
        "ZARN-QD24K 0123456789ABCDEF", [](const Service&) { return true; }, &found))
        << core_.output();
    EXPECT_EQ(found.host, "brennix-0123456789ABCDEF.local");
    EXPECT_TRUE(hasText(found, "partNumber=0"));
    EXPECT_EQ(core_.readFile(kHostNameFile), "brennix-0123456789ABCDEF\n");
}

// Bytes that are not UTF-8 reach the daemon from the EEPROM and from a
// client. D-Bus would end the daemon on them; they are published with
// U+FFFD in their place, and a SET is acknowledged as a GET reads it back.
TEST_F(DnsSdTest, TextThatIsNotUtf8IsPublishedValidAndAcknowledgedAsReadBack)
{
    startAll();
    ASSERT_TRUE(resolves(kShippedName, [](const Service&) { return true; })) << core_.output();

    // "(" is escaped on the wire; the lone 0xC3 is no character at all.
    const std::string label = "SET /MANAGEMENT/LABEL.DeviceLabel=ab\xC3\\(cd";
    EXPECT_EQ(client_->ask(label), "pw /MANAGEMENT/LABEL.DeviceLabel=ab\\(cd");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/LABEL.DeviceLabel"),
              "pw /MANAGEMENT/LABEL.DeviceLabel=ab\\(cd");
    const std::string published = "label=ab\xEF\xBF\xBD(cd";
    EXPECT_TRUE(resolves(kShippedName, [&](const Service& s) { return hasText(s, published); }))
        << core_.output();

    // The third byte of the serial "A1B2C3" becomes 0xFF; the record's
    // checks do not cover it. The next start publishes under it.
    ASSERT_EQ(chassis().send("reg i2c-2 50 1A FF"), "ok");
    client_.reset();
    ASSERT_EQ(core_.terminate(), 0) << core_.output();
    ASSERT_TRUE(core_.start());
    ASSERT_TRUE(core_.waitForPort()) << core_.output();
    client_ = std::make_unique<Bx3Client>(core_.connect());
    ASSERT_TRUE(client_->isConnected());
    // The lease again: the start set usr0 up anew.
    controller_.capture(coreNamespace(), {"ip", "addr", "add", kLease, "dev", "usr0"});
    const std::string replaced =
        "ZARN-QD24K A1\xEF\xBF\xBD"
        "2C3";
    Service found;
    EXPECT_TRUE(resolves(
        replaced, [&](const Service& s) { return hasText(s, published); }, &found))
        << browsed() << core_.output();
    // The stored host name is still the one of the first start.
    EXPECT_EQ(found.host, "brennix-A1B2C3.local");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/LABEL.DeviceLabel"),
              "pw /MANAGEMENT/LABEL.DeviceLabel=ab\\(cd");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/UID.SerialNumber"),
              "pr /MANAGEMENT/UID.SerialNumber=A12C3");
    EXPECT_TRUE(core_.isRunning()) << core_.output();
    EXPECT_EQ(core_.output().find("dbus"), std::string::npos) << core_.output();
}

// A first start (no host name stored yet) with that byte in the serial: the
// default host name leaves it out, so the device still publishes a name of
// its own, stores it, and a GET answers it.
TEST_F(DnsSdTest, AFirstStartWithASerialThatIsNotUtf8PublishesAValidHostName)
{
    core_.addStartupCommand("reg i2c-2 50 1A FF");
    startAll();
    const std::string replaced =
        "ZARN-QD24K A1\xEF\xBF\xBD"
        "2C3";
    Service found;
    EXPECT_TRUE(resolves(
        replaced, [](const Service& s) { return s.host == "brennix-A12C3.local"; }, &found))
        << browsed() << core_.output();
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/NETWORK.HostName"),
              "pw /MANAGEMENT/NETWORK.HostName=brennix-A12C3");
    EXPECT_EQ(core_.readFile(kHostNameFile), "brennix-A12C3\n");
    EXPECT_EQ(core_.countLogged("host name against the rule"), 0);
    EXPECT_EQ(core_.countLogged("Setting host name failed"), 0);
    EXPECT_TRUE(core_.isRunning()) << core_.output();
}

// What avahi cannot take as a host name is refused by the SET itself.
TEST_F(DnsSdTest, AHostNameAvahiRefusesIsRefusedBySet)
{
    startAll();
    ASSERT_TRUE(resolves(kShippedName, [](const Service&) { return true; })) << core_.output();
    struct Case
    {
        const char* name;
        const char* answer;
    };
    const Case cases[] = {
        {"ok-name.1", "pE /MANAGEMENT/NETWORK.HostName %E004: Invalid value"},
        {"controller.local", "pE /MANAGEMENT/NETWORK.HostName %E004: Invalid value"},
        {"caf\xC3\xA9", "pE /MANAGEMENT/NETWORK.HostName %E004: Invalid value"},
        {"ok-name-1", "pw /MANAGEMENT/NETWORK.HostName=ok-name-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client_->ask(std::string("SET /MANAGEMENT/NETWORK.HostName=") + c.name), c.answer)
            << c.name;
    }
    EXPECT_EQ(core_.readFile(kHostNameFile), "ok-name-1\n");
    EXPECT_TRUE(resolves(kShippedName, [](const Service& s) {
        return s.host == "ok-name-1.local";
    })) << core_.output();
    EXPECT_EQ(core_.countLogged("Setting host name failed"), 0);
}

TEST_F(DnsSdTest, TakesAnAlternativeNameOnACollisionOnceItsAvahiComesUp)
{
    // Its avahi comes only after the daemon; the tool's network already has
    // a service of the controller's name.
    startAll(false);
    user_.spawn(userNamespace(), {"avahi-publish", "-s", kShippedName, kType, "6107"});
    ASSERT_TRUE(resolves(kShippedName, [](const Service&) { return true; })) << user_.log();
    EXPECT_EQ(core_.countLogged("Adding MDNS service"), 0);

    ASSERT_TRUE(controller_.startAvahi(coreNamespace(), "zarn-controller", "usr0"));
    Service found;
    EXPECT_TRUE(resolves(
        "ZARN-QD24K A1B2C3 #2", [](const Service&) { return true; }, &found))
        << core_.output() << controller_.log();
    // The host name waited for the daemon too.
    EXPECT_EQ(found.host, "brennix-A1B2C3.local");
    EXPECT_EQ(core_.countLogged("Setting host name failed"), 0);
    EXPECT_TRUE(
        core_.awaitLoggedTimes("libAvahi;0x00000000;Service name collision, renaming service to "
                               "'ZARN-QD24K A1B2C3 #2'",
                               1));
}

}  // namespace
