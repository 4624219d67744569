// The client over UDP against emulated boards, all inside a network
// namespace of the test's own where the board addresses are local. Every
// request the boards logged is read back by protoc.
#include "Fwp2TestSupport.h"
#include "fwp2/Fwp2MessageHandlerManager.h"
#include "fwp2/Udptransceiver.h"
#include "fwp2/commands/EraseFirmware.h"
#include "fwp2/commands/GetEraseStatus.h"
#include "fwp2/commands/GetFirmwareVersion.h"
#include "fwp2/commands/GetMode.h"
#include "fwp2/commands/GetPackageVersion.h"
#include "fwp2/commands/GetUid.h"
#include "fwp2/commands/SetMode.h"
#include "fwp2/commands/SetUid.h"
#include "runtime/SocketAddress.h"
#include "runtime/SystemRoot.h"
#include "sim/BoardEmulator.h"
#include "sim/BoardSlots.h"
#include "sim/SimChassis.h"
#include "sim/TransactionLog.h"
#include "support/SyslogCollector.h"
#include "support/TemporaryDirectory.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitTimeout.h"
#include "support/WaitUntil.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PbFwp2Protocol::Linux;
using namespace PbFwp2Protocol::Linux::Command;
using Response::PbResponseBase;

const char* const kBoardAddress = "172.16.1.101";
const char* const kFile = "cpu_application.bin";
// An exchange the board answers never races the time-out; a case that
// waits for it has the short one.
constexpr long kAnsweredTimeoutSeconds = kTestWaitSeconds;
// Has to stay below the 1500 ms delay of the late-reply case, or that reply would arrive in time
// and the first exchange there would succeed.
constexpr long kShortTimeoutSeconds = 1;

// The board's transport, whose receive can be told to go on past the
// time-out until a datagram comes: the exchange after one that timed out
// then takes the late reply however late it comes.
class LateReplyTransport : public MessageHandler::CommunicationInterface
{
public:
    // Takes over the wrapped transport and forwards to it, so the real socket code stays under
    // test.
    explicit LateReplyTransport(std::unique_ptr<CommunicationInterface> transport)
        : transport_(std::move(transport))
    {}
    int send(const char* data, unsigned size) override { return transport_->send(data, size); }
    int receive(char* buffer, unsigned capacity) override
    {
        // The deadline is taken before the first receive, so that wait counts towards it. It is
        // checked between receives, so the last one can run past it by the inner transport's own
        // time-out.
        const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
        int received = transport_->receive(buffer, capacity);
        // A negative result is what triggers another receive; a datagram of any length ends the
        // loop. With the flag off the first result is returned as it is, and when the deadline
        // passes the caller gets the last negative one.
        while (received < 0 && waitPastTheTimeOut && std::chrono::steady_clock::now() < deadline) {
            received = transport_->receive(buffer, capacity);
        }
        return received;
    }

    // Off at first, so that an exchange can time out as usual. A test turns it on between two
    // exchanges through the raw pointer it keeps.
    bool waitPastTheTimeOut = false;

private:
    std::unique_ptr<CommunicationInterface> transport_;
};

// Each test gets its own namespace, transaction log and started board IB1, and makes its clients
// through handler(). Commands travel over real UDP to the emulator. Checks then go three ways: the
// reply the client returns, the state held by board_->updater(), and the datagrams in the log.
class UpdaterExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can rely on board_
        // being set and started.
        ASSERT_TRUE(ns_.isReady());
        ASSERT_TRUE(ns_.addLoopbackAddress("172.16.255.254", 16));
        board_ = std::make_unique<sim::BoardEmulator>(sim::BoardEmulator::Kind::IB, 1,
                                                      kBoardAddress, ns_.getPath());
        // Set before start(), so that the first datagram the board receives is already logged and
        // the log indexes match the order of the commands.
        board_->updater().setTransactionLog(&log_);
        ASSERT_TRUE(board_->start());
    }

    // The socket is made for the namespace at ns_.getPath(), where the board listens; the test's
    // thread itself stays outside. Port 50000 is the board's, and the case with the stranger uses
    // 50001 to differ from it.
    std::unique_ptr<Udptransceiver> transport(long timeoutSeconds)
    {
        return std::make_unique<Udptransceiver>(IpV4Address(kBoardAddress), 50000, ns_.getPath(),
                                                timeoutSeconds);
    }
    std::unique_ptr<MessageHandler> handler(long timeoutSeconds = kAnsweredTimeoutSeconds)
    {
        // release() gives the pointer away: from here on nothing in the fixture holds or deletes
        // the transport.
        return std::make_unique<MessageHandler>(transport(timeoutSeconds).release());
    }

    // Opens the log anew on each call, so it sees what was written up to then. Returns the
    // matching lines in log order with the prefix cut off, and an empty list if the file can't be
    // opened.
    std::vector<std::string> logLines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        std::ifstream in(log_.getPath());
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                lines.push_back(line.substr(prefix.size()));
            }
        }
        return lines;
    }

    // Every body the board logged as received, decoded by protoc.
    std::vector<std::string> decodedRequests() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : logLines("fwp2 IB1 rx ")) {
            // A log line is hex text. It is turned back into bytes, and requestBody gives the
            // message without its leading length byte: in "02 22 00" the 02 counts the two bytes
            // after it.
            const std::string body = fwp2_test::requestBody(fwp2_test::bytes(line.c_str()));
            const ProgramRun run = fwp2_test::protoc().decode("Brennix.Fwp2Protocol.Command", body);
            // A non-fatal check, as ASSERT can't be used in a function that returns a value. A
            // request that fails to decode still adds an entry, so the later indexes stay right.
            EXPECT_TRUE(run.succeeded()) << line;
            std::string text = run.output;
            // Puts protoc's text on one line. Each newline becomes a space, which is why the
            // expected strings end in a space and have three before "mode:", one from the newline
            // and two from the indentation.
            std::replace(text.begin(), text.end(), '\n', ' ');
            texts.push_back(text);
        }
        return texts;
    }

    // The order of these members matters. log_ needs directory_ for its path, and board_, which is
    // given the address of log_ and the path of ns_, comes last so that it is destroyed first.
    TestNetworkNamespace ns_;
    TemporaryDirectory directory_;
    sim::TransactionLog log_{directory_.file("transactions.log")};
    std::unique_ptr<sim::BoardEmulator> board_;
};

// Walks through an update in the order an updater would use and sends eleven commands: two for the
// mode, two for the identity, one version query, one erase, four polls and one package query.
// Adding or moving a command changes the count and the indexes checked at the end.
TEST_F(UpdaterExchangeTest, ABoardAnswersTheCommandsOfAnUpdate)
{
    // The client's socket belongs to another namespace than this thread. Were the thread left in
    // that namespace, the rest of the test process would run there too, so its network is compared
    // before and after.
    const std::string before = threadNetwork();
    auto client = handler();
    EXPECT_EQ(threadNetwork(), before) << "the socket is made without moving this thread";

    GetMode getMode;
    PbResponseBase reply = client->sendCommandSync(&getMode);
    ASSERT_TRUE(reply.hasMode());
    EXPECT_STREQ(reply.getMode().getMode().toString<const char*>(), "APPLICATION MODE");

    SetMode toUpdate(Brennix::Fwp2Protocol::UPDATE_MODE);
    EXPECT_FALSE(client->sendCommandSync(&toUpdate).getResult().hasError());
    EXPECT_EQ(board_->updater().getMode(), Brennix::Fwp2Protocol::UPDATE_MODE);

    GetUid getUid(0);
    reply = client->sendCommandSync(&getUid);
    ASSERT_TRUE(reply.hasUid());
    EXPECT_STREQ(reply.getUid().getSerialNumber(), "SIM-IB1");
    EXPECT_EQ(reply.getUid().getPartNumber(), 73405501U);
    EXPECT_EQ(reply.getUid().getHwVersion().toSttring(), "V12_AAAA");

    // Starts from the identity just read and changes the serial number alone, so the other fields
    // go back to the board as it reported them.
    PbUid2::PbUid2 identity(reply.getUid());
    identity.setSerialNumber("NEW-1");
    SetUid setUid(identity, 0);
    EXPECT_FALSE(client->sendCommandSync(&setUid).getResult().hasError());
    EXPECT_EQ(board_->updater().getIdentity().serialnumber(), "NEW-1");

    GetFirmwareVersion getVersion(kFile);
    reply = client->sendCommandSync(&getVersion);
    ASSERT_TRUE(reply.hasFirmwarelist());
    EXPECT_EQ(reply.getFirmwareList().getFirmwareItem(0).getFileName(), kFile);
    EXPECT_EQ(reply.getFirmwareList().getFirmwareItem(0).getFirmwareVersion().toString(),
              "v1.4.0b17");

    EraseFirmware erase(kFile);
    EXPECT_FALSE(client->sendCommandSync(&erase).hasError());
    GetEraseStatus poll;
    std::vector<Brennix::Fwp2Protocol::EraseStatus> statuses;
    // Runs one time more than kErasePolls. The expected list has four entries, so three polls find
    // the erase in progress and the fourth finds it done.
    for (unsigned i = 0; i <= sim::BoardUpdater::kErasePolls; ++i) {
        reply = client->sendCommandSync(&poll);
        ASSERT_TRUE(reply.hasErasestatus());
        statuses.push_back(reply.getEraseStatus().getEraseStatus());
    }
    EXPECT_EQ(
        statuses,
        (std::vector<Brennix::Fwp2Protocol::EraseStatus>{
            Brennix::Fwp2Protocol::ERASE_IN_PROGRESS, Brennix::Fwp2Protocol::ERASE_IN_PROGRESS,
            Brennix::Fwp2Protocol::ERASE_IN_PROGRESS, Brennix::Fwp2Protocol::ERASE_DONE}));

    GetPackageVersion getPackage;
    reply = client->sendCommandSync(&getPackage);
    ASSERT_TRUE(reply.hasPackageversion());
    EXPECT_EQ(reply.getPackageVersion().getRcNumber(), 17);

    // Each datagram is a log line; the replies' timestamps count them.
    const std::vector<std::string> received = logLines("fwp2 IB1 rx ");
    const std::vector<std::string> sent = logLines("fwp2 IB1 tx ");
    // Fatal, because the lines below index into the list. Eleven datagrams for eleven commands
    // also show that none was sent twice.
    ASSERT_EQ(received.size(), 11U);
    EXPECT_EQ(received[0], "02 22 00");
    EXPECT_EQ(received[1], "04 2A 02 08 14");
    ASSERT_EQ(sent.size(), received.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        Brennix::Fwp2Protocol::Response logged;
        // The partial parse accepts a message that lacks required fields, so the timestamp can be
        // checked on each reply whatever else it carries. The count starts at 1, hence i + 1.
        ASSERT_TRUE(logged.ParsePartialFromString(
            fwp2_test::requestBody(fwp2_test::bytes(sent[i].c_str()))));
        EXPECT_EQ(logged.timestamp(), i + 1) << sent[i];
    }

    const std::vector<std::string> requests = decodedRequests();
    ASSERT_EQ(requests.size(), 11U);
    EXPECT_EQ(requests[0], "getmode { } ");
    EXPECT_EQ(requests[1], "setmode {   mode: UPDATE_MODE } ");
    // Index 3 is the SetUid and index 4 the GetFirmwareVersion, counted from the GetMode at 0.
    // Both are searched for one field, as the text holds more than that.
    EXPECT_NE(requests[3].find("serialnumber: \"NEW-1\""), std::string::npos) << requests[3];
    EXPECT_NE(requests[4].find("firmwarefilename: \"cpu_application.bin\""), std::string::npos);
}

// One fault of the board and the shape of the reply the client should make of it. All three flags
// false means an empty reply: the client got a datagram but could not use it.
struct FaultCase
{
    const char* what;
    sim::BoardUpdater::Faults faults;
    // What a GetFirmwareVersion then gives.
    bool hasResult;
    bool hasList;
    bool hasError;
};

// One client goes through all the faults, so a reply it had to discard must not disturb the next
// exchange.
TEST_F(UpdaterExchangeTest, FaultsOfTheBoardReachTheCallerAsTheirReplies)
{
    // Applies a change to a default Faults, so each row below names just the field it sets and no
    // fault carries over from the row before.
    auto faults = [](auto change) {
        sim::BoardUpdater::Faults f;
        change(f);
        return f;
    };
    const FaultCase cases[] = {
        {"cut", faults([](auto& f) { f.cutAt = 6; }), false, false, false},
        {"undecodable", faults([](auto& f) { f.undecodable = true; }), false, false, false},
        {"unlisted result", faults([](auto& f) { f.unlistedEnum = true; }), false, false, false},
        {"failed", faults([](auto& f) { f.failWith = "flash busy"; }), true, false, true},
        {"another file", faults([](auto& f) { f.otherFileName = "fpga.bin"; }), true, true, false},
        {"empty list", faults([](auto& f) { f.emptyList = true; }), true, true, false},
    };
    auto client = handler();
    GetFirmwareVersion getVersion(kFile);
    for (const FaultCase& c : cases) {
        board_->updater().setFaults(c.faults);
        const PbResponseBase reply = client->sendCommandSync(&getVersion);
        EXPECT_EQ(reply.hasResult(), c.hasResult) << c.what;
        EXPECT_EQ(reply.hasFirmwarelist(), c.hasList) << c.what;
        EXPECT_EQ(reply.hasError(), c.hasError) << c.what;
        // A failure of the board is a usable reply: it has a result, numbered 1, and the board's
        // own text, but no list.
        if (c.hasError) {
            EXPECT_EQ(reply.getResult().getLastError(), 1U);
            EXPECT_EQ(reply.getError().getErrorMessage(), "flash busy");
        }
        if (c.hasList) {
            auto list = reply.getFirmwareList();
            // The count is zero exactly in the "empty list" row. In "another file" the client
            // asked for cpu_application.bin and still hands over the item named fpga.bin;
            // comparing the names is left to the caller.
            EXPECT_EQ(list.getFirmwareItemCount() == 0, c.faults.emptyList) << c.what;
            if (list.getFirmwareItemCount() > 0) {
                EXPECT_EQ(list.getFirmwareItem(0).getFileName(), "fpga.bin");
            }
        }
    }
    // An unlisted mode makes the mode reply undecodable.
    board_->updater().setFaults(faults([](auto& f) { f.unlistedEnum = true; }));
    GetMode getMode;
    EXPECT_FALSE(client->sendCommandSync(&getMode).hasResult());
    // Six rows and this GetMode make seven requests, so the client did not repeat a command after
    // a reply it couldn't use.
    EXPECT_EQ(decodedRequests().size(), 7U);
}

TEST_F(UpdaterExchangeTest, ASilentBoardGivesAnEmptyReplyAfterOneRequest)
{
    board_->updater().setFaults([] {
        sim::BoardUpdater::Faults f;
        f.silent = true;
        return f;
    }());
    auto client = handler(kShortTimeoutSeconds);
    GetMode getMode;
    EXPECT_FALSE(client->sendCommandSync(&getMode).hasResult());
    // The client gives up after its one-second time-out without sending the request again.
    EXPECT_EQ(board_->updater().getReceived().size(), 1U);
}

// A board whose application image broke stays in its updater when asked
// for its application, until the image in its flash holds new bytes.
TEST_F(UpdaterExchangeTest, ABrokenApplicationStartsOnlyOnceItsImageIsRewritten)
{
    const std::string flash = directory_.file("flash");
    ASSERT_TRUE(std::filesystem::create_directory(flash));
    const std::string image = flash + "/" + sim::BoardUpdater::kApplicationFile;
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before breakApplication() changes it.
    std::ofstream(image, std::ios::binary) << "application";
    // Atomic, as the starter may run on another thread than the one that checks the count.
    std::atomic<int> starts{0};
    // The folder has to be set before breakApplication(), which damages the image stored there.
    board_->updater().setFlashFolder(flash);
    board_->updater().setApplicationStarter([&starts] { ++starts; });
    board_->updater().breakApplication();
    EXPECT_TRUE(board_->updater().hasBrokenApplication());
    std::ifstream stored(image, std::ios::binary);
    // The break inverts the first byte, 0x61 to 0x9E, and leaves the other ten as they were.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}),
              std::string(1, static_cast<char>(~'a')) + "pplication");

    auto client = handler();
    SetMode toApplication(Brennix::Fwp2Protocol::APPLICATION_MODE);
    // The board answers without an error although it doesn't change over, so the refusal shows in
    // its mode and in the missing start, not in the reply.
    EXPECT_FALSE(client->sendCommandSync(&toApplication).getResult().hasError());
    EXPECT_EQ(board_->updater().getMode(), Brennix::Fwp2Protocol::UPDATE_MODE);
    EXPECT_EQ(starts.load(), 0);

    // Erased, it is no better.
    std::filesystem::remove(image);
    EXPECT_TRUE(board_->updater().hasBrokenApplication());
    // The bytes are the original ones again. They differ from the damaged image, and that is
    // enough for the next request to start the application.
    std::ofstream(image, std::ios::binary | std::ios::trunc) << "application";
    EXPECT_FALSE(client->sendCommandSync(&toApplication).getResult().hasError());
    EXPECT_EQ(board_->updater().getMode(), Brennix::Fwp2Protocol::APPLICATION_MODE);
    // Polled rather than checked once, because the start may come after the reply has reached the
    // client.
    EXPECT_TRUE(waitUntil([&] { return starts.load() == 1; }));
    EXPECT_FALSE(board_->updater().hasBrokenApplication());

    // Without a flash folder only clearing the fault mends it.
    board_->updater().setFlashFolder("");
    board_->updater().breakApplication();
    // The board was in application mode a moment ago, so the UPDATE_MODE expected next is a real
    // change and not left over from the first part.
    EXPECT_FALSE(client->sendCommandSync(&toApplication).getResult().hasError());
    EXPECT_EQ(board_->updater().getMode(), Brennix::Fwp2Protocol::UPDATE_MODE);
    board_->updater().repairApplication();
    EXPECT_FALSE(board_->updater().hasBrokenApplication());
}

TEST_F(UpdaterExchangeTest, AReplyLatePastTheTimeOutIsTheReplyOfTheNextExchange)
{
    sim::BoardUpdater::Faults late;
    // Half a second longer than the client's one-second time-out, so the first exchange ends empty
    // while its reply is still on the way.
    late.delayMs = 1500;
    board_->updater().setFaults(late);
    // The raw pointer is kept to set the flag later. It is valid as long as client, which now has
    // the transport.
    auto* lateReplies = new LateReplyTransport(transport(kShortTimeoutSeconds));
    auto client = std::make_unique<MessageHandler>(lateReplies);
    SetMode toUpdate(Brennix::Fwp2Protocol::UPDATE_MODE);
    EXPECT_FALSE(client->sendCommandSync(&toUpdate).hasResult());
    board_->updater().setFaults(sim::BoardUpdater::Faults());
    // Set after the first exchange; any earlier, that one would have waited for its own reply.
    // From now on a slow machine can't make the second exchange time out as well.
    lateReplies->waitPastTheTimeOut = true;
    GetMode getMode;
    const PbResponseBase reply = client->sendCommandSync(&getMode);
    // The set-mode reply (no member) came first.
    EXPECT_TRUE(reply.hasResult());
    // Replies aren't matched to commands: the GetMode takes the first datagram that comes, here
    // the answer to the SetMode.
    EXPECT_FALSE(reply.hasMode());
}

TEST_F(UpdaterExchangeTest, ABoardInResetRefusesAndADatagramFromAnotherPortIsNotTaken)
{
    // With nothing listening on the board's port the exchange ends empty. The same client is used
    // again after the restart.
    board_->stop();
    auto client = handler(kShortTimeoutSeconds);
    GetMode getMode;
    EXPECT_FALSE(client->sendCommandSync(&getMode).hasResult());
    ASSERT_TRUE(board_->start());

    sim::BoardUpdater::Faults silent;
    // Keeps the real board from answering, so a reply in the last exchange could come from the
    // stranger alone.
    silent.silent = true;
    board_->updater().setFaults(silent);
    EXPECT_FALSE(client->sendCommandSync(&getMode).hasResult());
    // The client's port is known to the board from the request just received. A value other than
    // zero also shows that the client reached the board after its restart.
    const unsigned short clientPort = board_->updater().getLastSenderPort();
    ASSERT_NE(clientPort, 0);
    // A stranger on the board's address but another port answers for it.
    ns_.runInside([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local = SocketAddress(IpV4Address(kBoardAddress), 50001).getRawAddress();
        sockaddr_in to = SocketAddress(IpV4Address(kBoardAddress), clientPort).getRawAddress();
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        // The same bytes IB2 logs as its answer to a GetMode in the chassis case below. The reply
        // is well formed, so its content can't be the reason it is not taken.
        const std::string reply = fwp2_test::bytes("08 08 01 10 00 2A 02 08 1E");
        ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
        ::close(fd);
    });
    // The stranger's datagram was sent before this request, so a client that accepted it would
    // find it waiting. The empty reply shows that the sender's port counts, not just its address.
    EXPECT_FALSE(client->sendCommandSync(&getMode).hasResult());
}

TEST_F(UpdaterExchangeTest, ANamespaceThatCannotBeEnteredGivesNoSocketAndOneLogLine)
{
    SyslogCollector syslog(bxr::SystemRoot::resolve("/dev/log"));
    // The first path doesn't exist. The second can be opened but is a UTS namespace, so it can't
    // be entered as a network one.
    for (const char* path : {"/nonexistent/ns/net", "/proc/self/ns/uts"}) {
        Udptransceiver transport(IpV4Address(kBoardAddress), 50000, path, kAnsweredTimeoutSeconds);
        EXPECT_FALSE(transport.hasSocket()) << path;
        char buffer[16];
        // The length is given because the request ends in a zero byte, which a string length would
        // drop.
        EXPECT_EQ(transport.send("\x02\x22\x00", 3), -1) << path;
        EXPECT_EQ(transport.receive(buffer, sizeof buffer), -1) << path;
        EXPECT_NE(syslog.waitFor(std::string("Can't enter network namespace ") + path), "") << path;
    }
    EXPECT_TRUE(board_->updater().getReceived().empty());
}

TEST_F(UpdaterExchangeTest, ABoardSeatedInTheChassisAnswersInTheControlNamespace)
{
    sim::SimChassis chassis(directory_.path());
    chassis.populateStandard();
    // IB2's address is in the same /16 as IB1's, so it is local in ns_ as well. The slots are
    // configured before a board is seated, and seat() is expected to return an empty text.
    chassis.boardSlots()->configure({{"IB2", "172.16.1.102", 1, 2}}, ns_.getPath());
    ASSERT_EQ(chassis.boardSlots()->seat("IB2", "IB"), "");
    PbFwp2Protocol::Linux::MessageHandler client(new Udptransceiver(
        IpV4Address("172.16.1.102"), 50000, ns_.getPath(), kAnsweredTimeoutSeconds));
    GetMode getMode;
    EXPECT_TRUE(client.sendCommandSync(&getMode).hasMode());
    std::ifstream in(chassis.log().getPath());
    std::stringstream lines;
    lines << in.rdbuf();
    // The newline in the searched text makes sure that the line ends there and no further bytes
    // follow.
    EXPECT_NE(lines.str().find("fwp2 IB2 rx 02 22 00\n"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("fwp2 IB2 tx 08 08 01 10 00 2A 02 08 1E\n"), std::string::npos);
}

// The directory being read has a descriptor of its own, which is counted too. It is there on each
// call, so differences between two counts are still exact.
int openDescriptors()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST_F(UpdaterExchangeTest, ThePoolNumbersSessionsWithTheLowestFreeId)
{
    Fwp2MessageHandlerManager pool(1000, ns_.getPath());
    // Asking for the id doesn't use it up: the first session acquired below gets 1 as well.
    EXPECT_EQ(pool.getSessionId(), 1U);
    const int descriptors = openDescriptors();
    auto first = pool.acquireNewFwp2MessageHandler(IpV4Address(kBoardAddress));
    auto second = pool.acquireNewFwp2MessageHandler(IpV4Address(kBoardAddress));
    auto third = pool.acquireNewFwp2MessageHandler(IpV4Address(kBoardAddress));
    EXPECT_EQ(first->getSessionId(), 1U);
    EXPECT_EQ(second->getSessionId(), 2U);
    EXPECT_EQ(third->getSessionId(), 3U);
    EXPECT_EQ(openDescriptors(), descriptors + 3);
    second.reset();
    EXPECT_EQ(openDescriptors(), descriptors + 2) << "dropping a session closes its socket";
    // The id of the dropped session is used again, 2 and not 4. The temporary session ends with
    // the statement.
    EXPECT_EQ(pool.acquireNewFwp2MessageHandler(IpV4Address(kBoardAddress))->getSessionId(), 2U);

    GetMode getMode;
    EXPECT_TRUE(first->messageHandler.sendCommandSync(&getMode).hasMode());
}

TEST_F(UpdaterExchangeTest, AFullPoolMakesTheNextAcquisitionWait)
{
    Fwp2MessageHandlerManager pool(1, ns_.getPath());
    auto first = pool.acquireNewFwp2MessageHandler(IpV4Address(kBoardAddress));
    // Zero stands for "not acquired yet", as the ids begin at 1.
    std::atomic<unsigned> secondId{0};
    std::thread waiter([&] {
        secondId = pool.acquireNewFwp2MessageHandler(IpV4Address(kBoardAddress))->getSessionId();
    });
    // While first is held, the single place is taken and the waiter can't have an id.
    EXPECT_EQ(secondId.load(), 0U);
    first.reset();
    EXPECT_TRUE(waitUntil([&] { return secondId.load() != 0; }));
    // Joined before the pool and secondId, which the thread uses by reference, go out of scope.
    waiter.join();
    EXPECT_EQ(secondId.load(), 1U);
}

}  // namespace
