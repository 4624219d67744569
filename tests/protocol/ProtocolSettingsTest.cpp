/*
 * Checks how the protocol settings are read from small text files, and what is used and logged
 * when a file is missing, unusable or cannot be read. Each case gets a fresh root, so no file is
 * left from the case before. The log reader is made once, ahead of those roots, and drained before
 * each case.
 */
#include "protocol/ProtocolSettings.h"

#include "app/FreshSystemRoot.h"
#include "runtime/DatagramReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The file holds seconds and the loader returns milliseconds, so " 300 \n" gives 300000. The range
// is 1 to 86400, both included. A missing file, an empty one and one with only a comment all mean
// "not set" and give the default with no warning expected; a second entry makes the file unusable.
TEST(ProtocolSettings, TheDebugIdleTimeoutIsWholeSecondsWithinItsRange)
{
    struct Case
    {
        const char* text;  // null: no file
        unsigned int timeoutMs;
        bool warned;
    } cases[] = {
        {nullptr, 60000, false},
        {"", 60000, false},
        {"# none\n", 60000, false},
        {"1\n", 1000, false},
        {" 300 \n", 300000, false},
        {"86400", 86400000, false},
        {"86401", 60000, true},
        {"0", 60000, true},
        {"-5", 60000, true},
        {"1.5", 60000, true},
        {"99999999999999999999", 60000, true},
        {"10\n20\n", 60000, true},
        {"ten", 60000, true},
    };
    // The log goes to the program's sandbox, not to the test's root.
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(no file)");
        // Without this a warning from an earlier case could satisfy the wait below.
        log.drain();
        FreshSystemRoot root;
        if (c.text != nullptr) {
            std::ofstream(root.prepare(ProtocolSettings::kDebugIdleTimeout)) << c.text;
        }
        EXPECT_EQ(ProtocolSettings::loadDebugIdleTimeoutMs(), c.timeoutMs);
        if (c.warned) {
            EXPECT_TRUE(log.waitFor("Unusable /etc/zarn/debug-idle-timeout, using 60 s"));
        }
    }
}

// The BX3 port's two numbers are read as the debug port's time-out is.
TEST(ProtocolSettings, TheBx3LineTimeoutAndPeerConnectionsAreWholeNumbersWithinTheirRanges)
{
    // The line time-out is given in seconds and returned in milliseconds, while the number of
    // connections is returned as written. A null text means that no file is made.
    struct Case
    {
        const char* setting;
        const char* text;
        unsigned int value;
        const char* warning;  // null: none
    } cases[] = {
        {ProtocolSettings::kBx3LineTimeout, nullptr, 60000, nullptr},
        {ProtocolSettings::kBx3LineTimeout, "5\n", 5000, nullptr},
        {ProtocolSettings::kBx3LineTimeout, "0", 60000,
         "Unusable /etc/zarn/bx3-line-timeout, using 60 s"},
        {ProtocolSettings::kBx3PeerConnections, nullptr, 16, nullptr},
        {ProtocolSettings::kBx3PeerConnections, "4\n", 4, nullptr},
        {ProtocolSettings::kBx3PeerConnections, "17", 16,
         "Unusable /etc/zarn/bx3-peer-connections, using 16"},
        {ProtocolSettings::kBx3PeerConnections, "0", 16,
         "Unusable /etc/zarn/bx3-peer-connections, using 16"},
    };
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + (c.text != nullptr ? c.text : "(no file)"));
        log.drain();
        FreshSystemRoot root;
        if (c.text != nullptr) {
            std::ofstream(root.prepare(c.setting)) << c.text;
        }
        const bool timeout = std::string(c.setting) == ProtocolSettings::kBx3LineTimeout;
        // The 16 passed in is what a missing or refused value falls back to. 17 is already
        // refused, and so is 0.
        EXPECT_EQ(timeout ? ProtocolSettings::loadBx3LineTimeoutMs()
                          : ProtocolSettings::loadBx3PeerConnections(16),
                  c.value);
        if (c.warning != nullptr) {
            EXPECT_TRUE(log.waitFor(c.warning));
        }
    }
}

// A folder where the file belongs is no setting: the default holds, and the
// log names the file, the fault and the default, as for a garbage file.
TEST(ProtocolSettings, ASettingThatCannotBeReadIsNamedWithItsDefault)
{
    const struct
    {
        const char* setting;
        const char* warning;
    } cases[] = {
        {ProtocolSettings::kDebugPeers,
         "Unusable /etc/zarn/debug-peers (Is a directory), using loopback only"},
        {ProtocolSettings::kWebSocketOrigins,
         "Unusable /etc/zarn/websocket-origins (Is a "
         "directory), using the device's own origins only"},
        {ProtocolSettings::kDebugIdleTimeout,
         "Unusable /etc/zarn/debug-idle-timeout (Is a directory), using 60 s"},
    };
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        log.drain();
        FreshSystemRoot root;
        // prepare() gives the path where the file would go, and a folder is made there instead, so
        // reading it fails with "Is a directory".
        std::filesystem::create_directories(root.prepare(c.setting));
        EXPECT_TRUE(ProtocolSettings::readEntries(c.setting).empty());
        EXPECT_TRUE(log.waitFor(std::string("2;ProtocolInit;0x00000000;") + c.warning));
    }
    // The loop only covers reading the entries. This shows that the number built on them falls
    // back to its default as well.
    FreshSystemRoot root;
    std::filesystem::create_directories(root.prepare(ProtocolSettings::kDebugIdleTimeout));
    EXPECT_EQ(ProtocolSettings::loadDebugIdleTimeoutMs(), 60000u);
}

}  // namespace
