/*
 * Drives a mounted device against an emulated board, from sending a command to matching the answer
 * by its signature. Synchronous commands block until an answer or a failure and return the
 * finished command; callback commands wait in a pending set until their answer comes or they are
 * dropped. Two results are kept apart: the command's error code tells whether the exchange worked,
 * while a refusal by the board is ordinary response text. The emulator's faults make it silent,
 * cut its answers or close the link, and the tests then check what the caller sees.
 */
#include "BoardLinkFixture.h"

#include "boards/SubscriptionHandler.h"
#include "runtime/TcpStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

namespace board_link_test {
namespace {

// Adds a peer that accepts a connection and never answers, for the tests in which writing has to
// fail.
class MountedDeviceTest : public BoardLinkTest
{
protected:
    // Sends a command and waits for its end. The returned command belongs to the caller, and it
    // carries the error code and the response lines.
    std::unique_ptr<BoardCommand> sync(BX3OperationType operation, const char* path,
                                       const char* name = "", const char* value = "")
    {
        NodePath nodePath(path);
        return std::unique_ptr<BoardCommand>(
            device_->sendCommandSync(operation, &nodePath, String(name), String(value)));
    }
    static std::string firstLine(const BoardCommand& command)
    {
        return command.getResponse().empty() ? std::string() : command.getResponse().front().data();
    }
    // A write fails while the connection still looks open: towards a peer
    // that keeps its end, our own sending side is shut.
    void breakWrites()
    {
        // The link to the emulator has to end first, because the same link object is connected to
        // the quiet peer below.
        disconnectLink();
        // The listener must live in the control network, where the board's address is reachable.
        control_.runInside([&] {
            listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(kQuietPort);
            ::inet_pton(AF_INET, kBoardAddress, &address.sin_addr);
            ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ASSERT_EQ(::listen(listener_, 1), 0);
        });
        ASSERT_TRUE(link_.connect(control_.getPath(), kBoardAddress, kQuietPort));
        // The accepted end is kept open until TearDown(). If it were closed, the device would see
        // the connection end and not just a failing write.
        peer_ = ::accept(listener_, nullptr, nullptr);
        ASSERT_GE(peer_, 0);
        ::shutdown(link_.getTcpStream()->getRawFileDescriptor(), SHUT_WR);
    }
    void TearDown() override
    {
        for (int fd : {peer_, listener_}) {
            // Both stay -1 in tests that never call breakWrites(), and peer_ also when that stops
            // halfway.
            if (fd >= 0) {
                ::close(fd);
            }
        }
        BoardLinkTest::TearDown();
    }

    static constexpr unsigned short kQuietPort = 7000;
    int listener_ = -1;
    int peer_ = -1;
};

TEST_F(MountedDeviceTest, TheFirstCommandIsSigned0001AndTheCounterWraps)
{
    String line;
    ASSERT_TRUE(device_->readProperty("/SYS/HEALTH", "TemperatureState", &line));
    EXPECT_EQ(board_->getReceivedLines().front(), "0001#GET /SYS/HEALTH.TemperatureState");
    // Uses up signatures until the highest has been handed out, so the next command has to start
    // again at 0000.
    while (device_->takeSignature() != 0xFFFF) {
    }
    ASSERT_TRUE(device_->readProperty("/SYS/HEALTH", "TemperatureState", &line));
    EXPECT_EQ(board_->getReceivedLines().back(), "0000#GET /SYS/HEALTH.TemperatureState");
    EXPECT_STREQ(line.data(), "pr /SYS/HEALTH.TemperatureState=OK");
}

TEST_F(MountedDeviceTest, ReadsAndWritesGiveTheBoardsFirstLine)
{
    String line;
    // True means that an answer came, even though this one is an error line.
    EXPECT_TRUE(device_->readProperty("/SYS/HEALTH", "Nope", &line));
    EXPECT_STREQ(line.data(), "pE /SYS/HEALTH.Nope %E002: Not exists");
    // The board's refusal is an answer: the link did its part.
    EXPECT_TRUE(device_->writeProperty("/SYS/HEALTH", "TemperatureState", "Error", &line));
    EXPECT_STREQ(line.data(), "pE /SYS/HEALTH.TemperatureState %E007: Access denied");
    EXPECT_TRUE(device_->writeProperty("/MEDIA/VIDEO/I1", "HdcpSupport", "false", nullptr));
    EXPECT_EQ(board_->getValue("/MEDIA/VIDEO/I1", "HdcpSupport"), "false");
    long temperature = 0;
    // The property's text starts with 41.00 C; reading it as a decimal integer stops at the dot
    // and gives 41.
    EXPECT_TRUE(device_->readPropertyValue("/SYS/HEALTH", "Temperature0", &temperature, 10));
    EXPECT_EQ(temperature, 41);
    // Here the board's error line does give false, since there is no number to return.
    EXPECT_FALSE(device_->readPropertyValue("/SYS/HEALTH", "Nope", &temperature, 10));
    EXPECT_TRUE(device_->callMethod("/EDID/E/E2", "setDisplayId", "", &line));
    EXPECT_STREQ(line.data(), "mO /EDID/E/E2:setDisplayId=");
}

TEST_F(MountedDeviceTest, ASilentBoardEndsASynchronousCommandWithNotExists)
{
    // The lambda is called on the spot and only builds the fault settings in place.
    board_->setFaults([] {
        sim::BoardEmulator::Faults faults;
        faults.silent = true;
        return faults;
    }());
    std::unique_ptr<BoardCommand> command = sync(GET_PROPERTY, "/SYS/HEALTH", "TemperatureState");
    EXPECT_EQ(command->getErrorCode(), BX3_NOT_EXISTS);
    EXPECT_TRUE(command->getResponse().empty());
    // The answer that comes after the caller gave up reaches nobody.
    board_->send("{" + std::string(command->getCommandString().data(), 4) +
                 "\r\npr /SYS/HEALTH.TemperatureState=OK\r\n}\r\n");
    // Default settings make the board answer again. The next read must get its own answer and not
    // the late one sent before.
    board_->setFaults(sim::BoardEmulator::Faults());
    String line;
    EXPECT_TRUE(device_->readProperty("/SYS/HEALTH", "VoltageState", &line));
    EXPECT_STREQ(line.data(), "pr /SYS/HEALTH.VoltageState=OK");
}

TEST_F(MountedDeviceTest, WithoutAStreamNothingIsSent)
{
    link_.dropStream();
    EXPECT_EQ(sync(GET_PROPERTY, "/SYS/HEALTH", "TemperatureState")->getErrorCode(),
              BX3_NOT_EXISTS);
    bool called = false;
    // Without a stream the callback is dropped unrun and nothing stays pending. This differs from
    // a failed write, where the callback does run.
    device_->sendCallbackCommand(GET_PROPERTIES, "/SYS/HEALTH", String(), String(),
                                 [&](BoardCommand*) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(device_->getPendingCallbackCount(), 0U);
}

TEST_F(MountedDeviceTest, AClosedStreamEndsASynchronousCommandAtOnce)
{
    // The link is closed here, not missing as in the test above, and the caller gets the same
    // code.
    disconnectLink();
    EXPECT_EQ(sync(GET_PROPERTY, "/SYS/HEALTH", "TemperatureState")->getErrorCode(),
              BX3_NOT_EXISTS);
}

TEST_F(MountedDeviceTest, ACommandThatCannotBeWrittenEndsAtOnceWithInternalError)
{
    // From here on the device still takes the link for connected, so the failure shows up only in
    // the write itself.
    breakWrites();
    EXPECT_EQ(sync(GET_PROPERTY, "/SYS/HEALTH", "TemperatureState")->getErrorCode(),
              BX3_INTERNAL_ERROR);
    Bx3ErrorCodes_t seen = BX3_OK;
    // A start value no response would give, so the zero below proves that the callback ran and saw
    // an empty response.
    std::size_t lines = 99;
    device_->sendCallbackCommand(GET_PROPERTIES, "/SYS/HEALTH", String(), String(),
                                 [&](BoardCommand* command) {
                                     seen = command->getErrorCode();
                                     lines = command->getResponse().size();
                                 });
    // Checked without waiting: on a failed write the callback has run by the time the send
    // returns.
    EXPECT_EQ(seen, BX3_INTERNAL_ERROR);
    EXPECT_EQ(lines, 0U);
    EXPECT_EQ(device_->getPendingCallbackCount(), 0U);
    bool warned = false;
    for (const RecordingLog::Entry& entry : log_.entries()) {
        // A match at position 0 means the text begins with this phrase; what follows it is left
        // open.
        warned = warned || (entry.level == Log::Warning && entry.tag == "BX3" &&
                            entry.text.rfind("Failed to send message: ", 0) == 0);
    }
    EXPECT_TRUE(warned);
}

TEST_F(MountedDeviceTest, ACallbackRunsOnTheAnswerAndIsGone)
{
    // Stays at -1 until the callback has run, so even an empty response could be told from no
    // answer. It is atomic because the test polls it while the answer is handled elsewhere.
    std::atomic<int> properties{-1};
    device_->sendCallbackCommand(GET_PROPERTIES, "/SYS/HEALTH", String(), String(),
                                 [&](BoardCommand* command) {
                                     properties = static_cast<int>(command->getResponse().size());
                                 });
    ASSERT_TRUE(eventually([&] { return properties.load() >= 0; }));
    // The sensors' thirteen texts and the three states.
    EXPECT_EQ(properties.load(), 16);
    // Read as soon as the callback has stored its result, so the entry has to leave the pending
    // set before the callback runs.
    EXPECT_EQ(device_->getPendingCallbackCount(), 0U);
}

TEST_F(MountedDeviceTest, StaleCallbacksNeverRunForAReusedSignature)
{
    sim::BoardEmulator::Faults silent;
    silent.silent = true;
    board_->setFaults(silent);
    std::atomic<int> stale{0};
    device_->sendCallbackCommand(GET_PROPERTIES, "/SYS/HEALTH", String(), String(),
                                 [&](BoardCommand*) { ++stale; });
    // The line must have reached the board before its signature can be read from the board's log.
    ASSERT_TRUE(board_->waitForCommand("GET /SYS/HEALTH.*", kPatienceMs));
    // Each received line starts with the four hex digits of the signature.
    const std::string signature = board_->getReceivedLines().back().substr(0, 4);
    EXPECT_EQ(device_->getPendingCallbackCount(), 1U);

    // The counter comes round to the same signature on the same link.
    while (device_->takeSignature() != 0) {
    }
    std::atomic<int> fresh{0};
    // After the loop has taken 0, this command gets 0001, the signature the first one still waits
    // with.
    device_->sendCallbackCommand(GET_METHODS, "/SYS/HEALTH", String(), String(),
                                 [&](BoardCommand*) { ++fresh; });
    // Still one and not two: the new command took the place of the old one under the shared
    // signature.
    EXPECT_EQ(device_->getPendingCallbackCount(), 1U);
    // The silent board would not reply, so the answer is sent by hand. It must reach the new
    // callback and not the one that waited before.
    board_->send("{" + signature + "\r\nm- /SYS/HEALTH:x\r\n}\r\n");
    ASSERT_TRUE(eventually([&] { return fresh.load() == 1; }));
    EXPECT_EQ(stale, 0);

    // A reconnection drops what the old link still waited for.
    device_->sendCallbackCommand(GET_PROPERTIES, "/SYS/HEALTH", String(), String(),
                                 [&](BoardCommand*) { ++stale; });
    EXPECT_EQ(device_->getPendingCallbackCount(), 1U);
    // After this an answer with the old signature finds no callback, so a reply meant for the
    // former connection cannot run one.
    device_->dropStaleCallbackCommands();
    EXPECT_EQ(device_->getPendingCallbackCount(), 0U);
    board_->send("{" + board_->getReceivedLines().back().substr(0, 4) + "\r\n}\r\n");
    EXPECT_EQ(stale, 0);
}

TEST_F(MountedDeviceTest, AnAnswerWrittenInTwoPiecesIsOneAnswer)
{
    sim::BoardEmulator::Faults faults;
    faults.cutAt = 20;  // "{0002\r\npr /SYS/HEALT" first
    board_->setFaults(faults);
    String line;
    ASSERT_TRUE(device_->readProperty("/SYS/HEALTH", "TemperatureState", &line));
    EXPECT_STREQ(line.data(), "pr /SYS/HEALTH.TemperatureState=OK");
}

TEST_F(MountedDeviceTest, AContinuedAnswerWithANotificationInsideIsOneAnswer)
{
    sim::BoardEmulator::Faults faults;
    // With one line per block the sixteen properties come as a chain of continued blocks that has
    // to be joined again.
    faults.linesPerBlock = 1;
    faults.notificationInBlock = "CHG /SYS/HEALTH.TemperatureState=Warning";
    // The first piece holds the seven characters of an opener like {0001 with its CR LF and four
    // of the line after it, so the cut falls inside a line.
    faults.cutAt = 11;
    board_->setFaults(faults);
    std::unique_ptr<BoardCommand> command = sync(GET_PROPERTIES, "/SYS/HEALTH");
    ASSERT_EQ(command->getErrorCode(), BX3_OK);
    // Sixteen are the properties alone; the notifications inserted in the blocks must not be
    // counted among them.
    ASSERT_EQ(command->getResponse().size(), 16U);
    EXPECT_EQ(firstLine(*command),
              "pr /SYS/HEALTH.Temperature0=41.00 C;0.00;70.00;0.00;80.00;41.00;41.00");
    EXPECT_STREQ(command->getResponse().back().data(), "pr /SYS/HEALTH.OverallHealthState=OK");
}

TEST_F(MountedDeviceTest, ABoardThatClosesMidAnswerLeavesTheCallerWithNotExists)
{
    sim::BoardEmulator::Faults faults;
    // Twelve characters cover the opener and the start of one line, so the closing brace never
    // arrives and the partial text must not count as an answer.
    faults.closeAfter = 12;
    board_->setFaults(faults);
    std::unique_ptr<BoardCommand> command = sync(GET_PROPERTIES, "/SYS/HEALTH");
    EXPECT_EQ(command->getErrorCode(), BX3_NOT_EXISTS);
    // The reader has to notice the closed connection as well and come to its end.
    EXPECT_TRUE(reader_.waitForEnd(kPatienceMs));
}

TEST_F(MountedDeviceTest, AnErrorLineOfTheBoardIsASuccessfulCommand)
{
    sim::BoardEmulator::Faults faults;
    faults.errorCode = BX3_INTERNAL_ERROR;
    board_->setFaults(faults);
    std::unique_ptr<BoardCommand> command = sync(GET_PROPERTY, "/SYS/HEALTH", "TemperatureState");
    // The exchange itself worked, so the command is fine. The board's error appears only when the
    // parser reads the response, as below.
    EXPECT_EQ(command->getErrorCode(), BX3_OK);
    String value;
    EXPECT_EQ(
        command->getParser()->processGetPropertyCommand(command->getResponse(), value, nullptr),
        BX3_INTERNAL_ERROR);
}

TEST_F(MountedDeviceTest, ReSendingReadsAndReopensEveryCountedPathInOrder)
{
    // The video path is opened before the audio path, while the expected commands below have audio
    // first: the order follows the paths, not the opening.
    ASSERT_EQ(sync(CLIENT_OPEN, "/MEDIA/VIDEO/I1")->getErrorCode(), BX3_OK);
    ASSERT_EQ(sync(CLIENT_OPEN, "/MEDIA/AUDIO/S1")->getErrorCode(), BX3_OK);
    disconnectLink();
    connectLink();
    // Clears the two original opens from the log, so that it holds only what the reconnection
    // sends.
    board_->clearLog();
    link_.setInitializing(true);
    device_->onConncet();
    // Waits for the last of the expected commands; the earlier ones are then in the log too.
    ASSERT_TRUE(board_->waitForCommand("OPEN /MEDIA/VIDEO/I1", kPatienceMs));
    // Each path is read before it is opened again, so that subscribers get the values that changed
    // while the link was down.
    const std::vector<std::string> expected = {"GET /MEDIA/AUDIO/S1.*", "OPEN /MEDIA/AUDIO/S1",
                                               "GET /MEDIA/VIDEO/I1.*", "OPEN /MEDIA/VIDEO/I1"};
    EXPECT_EQ(board_->getReceivedCommands(), expected);
    // Re-sent opens are no new subscriptions.
    EXPECT_EQ(device_->getSubscriptionHandler()->getSubscriptionCount("/MEDIA/AUDIO/S1").client, 1);
}

TEST_F(MountedDeviceTest, NothingIsReSentWithoutOpenPaths)
{
    board_->clearLog();
    device_->reSendSubscriptionAndUpdateSubcribers();
    String line;
    // This read serves as an end mark. Once it is answered, a command sent before it would already
    // be in the board's log.
    ASSERT_TRUE(device_->readProperty("/SYS/HEALTH", "TemperatureState", &line));
    EXPECT_EQ(board_->getReceivedCommands(),
              std::vector<std::string>{"GET /SYS/HEALTH.TemperatureState"});
}

}  // namespace
}  // namespace board_link_test
