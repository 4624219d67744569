// An operator edits a board's identity through its FWP2 node: reads what
// the board's updater holds, changes some of it, writes it back and sets
// the board's boot mode. What reached the board is read back by protoc.
#include "DaemonSession.h"
#include "support/Protoc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const char* const kEditor = "/SYS/IB1/DEBUG/FWP2";

// "0A 1B" -> the two bytes.
std::string bytesOf(const std::string& hex)
{
    std::string out;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 3) {
        out += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return out;
}

// protoc's text form on one line, every run of blanks one space.
std::string oneLine(const std::string& text)
{
    std::string line;
    for (char c : text) {
        if (c != ' ' && c != '\n') {
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    if (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

class IdentityEditorTest : public DaemonSession
{
protected:
    // Until it is Operational, the daemon's updater-mode probe asks the
    // board's mode while connecting: those requests are left out.
    void seat(const char* slot)
    {
        ASSERT_EQ(chassis().send(std::string("seat ") + slot + " IB"), "ok");
        ASSERT_TRUE(waitFor(std::string("GET /SYS/") + slot + ".Status",
                            std::string("pr /SYS/") + slot + ".Status=Operational"));
        probes_ = core_.transactions(std::string("fwp2 ") + slot + " rx ").size();
    }
    // The requests the board in the slot received since it is Operational,
    // each decoded by protoc.
    Lines requestsTo(const char* slot) const
    {
        const Protoc protoc(ZARN_PROTOC, {ZARN_FWP2_SCHEMA_DIR, ZARN_UID2_SCHEMA_DIR},
                            {"Fwp2Protocol.proto"});
        Lines decoded;
        const std::string prefix = std::string("fwp2 ") + slot + " rx ";
        const std::vector<std::string> lines = core_.transactions(prefix);
        for (std::size_t at = probes_; at < lines.size(); ++at) {
            const std::string& line = lines[at];
            // One length byte: every request here is shorter than 128 bytes.
            const std::string datagram = bytesOf(line.substr(prefix.size()));
            const ProgramRun run =
                protoc.decode("Brennix.Fwp2Protocol.Command", datagram.substr(1));
            EXPECT_TRUE(run.succeeded()) << line << "\n" << run.output;
            decoded.push_back(oneLine(run.output));
        }
        return decoded;
    }
    std::string get(const std::string& property)
    {
        return client_->ask("GET " + std::string(kEditor) + "." + property);
    }

    std::size_t probes_ = 0;
};

TEST_F(IdentityEditorTest, AnOperatorReadsEditsAndWritesABoardsRecord)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    EXPECT_EQ(get("SerialNumber"),
              "pw /SYS/IB1/DEBUG/FWP2.SerialNumber=Press read to get information about the board!");
    ASSERT_NO_FATAL_FAILURE(seat("IB1"));

    EXPECT_EQ(client_->ask("CALL /SYS/IB1/DEBUG/FWP2:read()"), "mO /SYS/IB1/DEBUG/FWP2:read=");
    EXPECT_EQ(get("Mode"), "pr /SYS/IB1/DEBUG/FWP2.Mode=APPLICATION MODE");
    EXPECT_EQ(get("SerialNumber"), "pw /SYS/IB1/DEBUG/FWP2.SerialNumber=SIM-IB1");
    EXPECT_EQ(get("HwVersion"), "pw /SYS/IB1/DEBUG/FWP2.HwVersion=V12_AAAA");
    EXPECT_EQ(requestsTo("IB1"), (Lines{"getmode { }", "getuid { index: 0 }"}));

    EXPECT_EQ(client_->ask("SET /SYS/IB1/DEBUG/FWP2.HwVersion=V12_ABCD"),
              "pw /SYS/IB1/DEBUG/FWP2.HwVersion=V12_ABCD");
    EXPECT_EQ(client_->ask("SET /SYS/IB1/DEBUG/FWP2.MacAddress=00:1A:2B:3C:4D:5E"),
              "pw /SYS/IB1/DEBUG/FWP2.MacAddress=00:1A:2B:3C:4D:5E");
    EXPECT_EQ(client_->ask("CALL /SYS/IB1/DEBUG/FWP2:writeUid()"),
              "mO /SYS/IB1/DEBUG/FWP2:writeUid=");
    const Lines requests = requestsTo("IB1");
    ASSERT_EQ(requests.size(), 5U);
    EXPECT_EQ(requests[2], "getuid { index: 0 }");
    EXPECT_EQ(requests[4], "getuid { index: 0 }") << "the read-back";
    EXPECT_NE(requests[3].find("hwversion { majorversion: 1 minorversion: 2 smdvariant: 0 "
                               "thdvariant: 1 productvariant: 2 moddingvariant: 3 }"),
              std::string::npos)
        << requests[3];
    EXPECT_NE(requests[3].find("serialnumber: \"SIM-IB1\""), std::string::npos) << requests[3];
    EXPECT_NE(requests[3].find("macaddress: \"\\000\\032+<M^\""), std::string::npos) << requests[3];

    // The board keeps what was written.
    EXPECT_EQ(client_->ask("SET /SYS/IB1/DEBUG/FWP2.HwVersion=V99_ZZZZ"),
              "pw /SYS/IB1/DEBUG/FWP2.HwVersion=V99_ZZZZ");
    EXPECT_EQ(client_->ask("CALL /SYS/IB1/DEBUG/FWP2:read()"), "mO /SYS/IB1/DEBUG/FWP2:read=");
    EXPECT_EQ(get("HwVersion"), "pw /SYS/IB1/DEBUG/FWP2.HwVersion=V12_ABCD");
}

TEST_F(IdentityEditorTest, BadTextsAndModesAreRefusedAndAModeChangeClearsTheNode)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(seat("IB1"));
    ASSERT_EQ(client_->ask("CALL /SYS/IB1/DEBUG/FWP2:read()"), "mO /SYS/IB1/DEBUG/FWP2:read=");

    EXPECT_EQ(client_->ask("SET /SYS/IB1/DEBUG/FWP2.Mode=SAFE MODE"),
              "pE /SYS/IB1/DEBUG/FWP2.Mode %E007: Access denied");
    EXPECT_EQ(client_->ask("SET /SYS/IB1/DEBUG/FWP2.HwVersion=V1_ABCD"),
              "pw /SYS/IB1/DEBUG/FWP2.HwVersion=V1_ABCD");
    EXPECT_EQ(client_->ask("CALL /SYS/IB1/DEBUG/FWP2:writeUid()"),
              "mE /SYS/IB1/DEBUG/FWP2:writeUid %E004: Invalid value");
    EXPECT_EQ(client_->ask("CALL /SYS/IB1/DEBUG/FWP2:setMode(5)"),
              "mE /SYS/IB1/DEBUG/FWP2:setMode %E004: Invalid value");
    EXPECT_EQ(client_->ask("CALL /SYS/IB1/DEBUG/FWP2:setMode(safe)"),
              "mE /SYS/IB1/DEBUG/FWP2:setMode %E004: Invalid value");
    // Read, then the GetUid of the refused write: no record, no mode sent.
    EXPECT_EQ(requestsTo("IB1"),
              (Lines{"getmode { }", "getuid { index: 0 }", "getuid { index: 0 }"}));

    EXPECT_EQ(client_->ask("CALL /SYS/IB1/DEBUG/FWP2:setMode(30)"),
              "mO /SYS/IB1/DEBUG/FWP2:setMode=");
    EXPECT_EQ(requestsTo("IB1").back(), "setmode { mode: APPLICATION_MODE }");
    EXPECT_EQ(core_.transactions("fwp2 IB1 rx ").back(), "fwp2 IB1 rx 04 2A 02 08 1E");
    EXPECT_EQ(get("Mode"),
              "pr /SYS/IB1/DEBUG/FWP2.Mode=Press read to get information about the board!");
    EXPECT_EQ(get("PartNumber"), "pw /SYS/IB1/DEBUG/FWP2.PartNumber=0");
}

TEST_F(IdentityEditorTest, AnEmptySlotReadsAsNoResponseAndAWriteThereFails)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    EXPECT_EQ(client_->ask("CALL /SYS/OB3/DEBUG/FWP2:read()"), "mO /SYS/OB3/DEBUG/FWP2:read=");
    EXPECT_EQ(client_->ask("GET /SYS/OB3/DEBUG/FWP2.Mode"), "pr /SYS/OB3/DEBUG/FWP2.Mode=n/a");
    EXPECT_EQ(client_->ask("GET /SYS/OB3/DEBUG/FWP2.MacAddress"),
              "pw /SYS/OB3/DEBUG/FWP2.MacAddress=No response");
    EXPECT_EQ(client_->ask("CALL /SYS/OB3/DEBUG/FWP2:writeUid()"),
              "mE /SYS/OB3/DEBUG/FWP2:writeUid %E010: Internal error");
    EXPECT_TRUE(waitFor("GET /SYS/OB3.Status", "pr /SYS/OB3.Status=Not present"));
}

class ProductionIdentityEditorTest : public DaemonSession
{
protected:
    ProductionIdentityEditorTest() : DaemonSession(ZARN_CORE_PRODUCTION_PATH) {}
};

// The production daemon's slots reach their boards at the table's own
// addresses from "/var/run/netns/ctrl" under its root, which the simulated
// daemon links to the control network it is given, as the device's system
// names it.
TEST_F(ProductionIdentityEditorTest, ASlotsHiddenEditorReadsTheBoardInTheControlNetwork)
{
    const std::string link = core_.sandbox() + "/var/run/netns/ctrl";
    ASSERT_TRUE(core_.startWith({"--usrif", CoreProcess::kInterface, "--dbpath",
                                 core_.databasePath(), "--ctrlns", core_.controlNamespace()}))
        << core_.output();
    ASSERT_TRUE(core_.waitForPort()) << core_.output();
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::equivalent(link, core_.controlNamespace()));
    client_ = std::make_unique<Bx3Client>(core_.connect());
    ASSERT_TRUE(client_->isConnected());

    ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
    // The slot holds its board in reset until the operator lets it go.
    EXPECT_EQ(client_->ask("SET /SYS/IB1.ResetPin=true"), "pw /SYS/IB1.ResetPin=true");
    const Lines nodes = client_->request("GET /SYS/IB1");
    for (const std::string& line : nodes) {
        EXPECT_EQ(line.find("FWP2"), std::string::npos) << line;
    }
    // The board boots once released: read until its updater answers.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventPatienceMs);
    std::string serial;
    do {
        ASSERT_EQ(client_->ask("CALL /SYS/IB1/FWP2:read()"), "mO /SYS/IB1/FWP2:read=");
        serial = client_->ask("GET /SYS/IB1/FWP2.SerialNumber");
    } while (serial != "pw /SYS/IB1/FWP2.SerialNumber=SIM-IB1" &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(serial, "pw /SYS/IB1/FWP2.SerialNumber=SIM-IB1");
    EXPECT_EQ(client_->ask("GET /SYS/IB1/FWP2.Mode"), "pr /SYS/IB1/FWP2.Mode=APPLICATION MODE");
}

}  // namespace
