/*
 * Checks how a message keeps its command text, when it may be deleted, and which path it reports.
 * PlainMessage and SilentClient are doubles, so each test drives the states by hand, without a
 * coordinator or a processor.
 */
#include "ProtocolDoubles.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ProtocolMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using protocol_test::PlainMessage;
using protocol_test::SilentClient;

// The limit counts characters without the terminator: a text of exactly kMaxCommandLength stays
// whole, and the three more in tooLong are cut off and flagged. A null text becomes an empty
// command.
TEST(Command, KeepsAtMostTheRequestLimit)
{
    std::string longest(Command::kMaxCommandLength, 'a');
    PlainMessage fits(longest.c_str(), nullptr);
    EXPECT_EQ(std::strlen(fits.getCommand()), Command::kMaxCommandLength);
    EXPECT_FALSE(fits.isCommandTruncated());

    std::string tooLong = longest + "bc\n";
    PlainMessage cut(tooLong.c_str(), nullptr);
    EXPECT_EQ(std::string(cut.getCommand()), longest);
    EXPECT_TRUE(cut.isCommandTruncated());

    PlainMessage none(nullptr, nullptr);
    EXPECT_STREQ(none.getCommand(), "");
}

// The processor releases a message and the coordinator writes it, in either
// order; only both together make it deletable.
TEST(ProtocolMessage, IsDeletableOnlyWhenWrittenAndReleased)
{
    for (bool writtenFirst : {true, false}) {
        SilentClient client;
        client.setRemoveable(false);
        PlainMessage message("GET /\r\n", &client);
        EXPECT_EQ(message.getState(), ProtocolMessage::Queued);
        EXPECT_FALSE(message.isReadyForClient(&client));
        message.setReadyForClient();
        EXPECT_TRUE(message.isReadyForClient(&client));
        // A null client is accepted too, once the message is ready.
        EXPECT_TRUE(message.isReadyForClient(nullptr));
        if (writtenFirst) {
            message.setHandledByClient(&client);
            EXPECT_FALSE(message.isDeletable());
            message.setCommandProcessorDone();
        } else {
            message.setCommandProcessorDone();
            EXPECT_FALSE(message.isDeletable());
            message.setHandledByClient(&client);
        }
        EXPECT_TRUE(message.isDeletable());
        // Whichever step comes last, the client's count of pending commands is back at zero.
        EXPECT_EQ(client.getPendingCommandCount(), 0);
    }
}

TEST(ProtocolMessage, CommandPathIsTakenFromTheTextAsReceived)
{
    PlainMessage set("SET /A/B.c=1\r\n", nullptr);
    EXPECT_STREQ(set.getCommandPath().data(), "/A/B.c");
    // Cutting the text afterwards, as the parser does, changes nothing.
    std::strcpy(set.getCommand(), "SET");
    EXPECT_STREQ(set.getCommandPath().data(), "/A/B.c");

    // Only a SET yields a path; a GET leaves it empty, signed or not.
    PlainMessage get("GET /A/B.c\r\n", nullptr);
    EXPECT_STREQ(get.getCommandPath().data(), "");

    // A signed SET names the same path; what only looks like a signature
    // is no signature.
    struct Case
    {
        // In the first row 1a2B is four hex digits before the '#', so the SET behind it is found.
        // ZZZZ is not hex, so that text does not count as a SET.
        const char* command;
        const char* path;
    } cases[] = {
        {"1a2B#SET /A/B.c=1\r\n", "/A/B.c"},
        {"ZZZZ#SET /A/B.c=1\r\n", ""},
        {"1a2B#GET /A/B.c\r\n", ""},
    };
    for (const Case& c : cases) {
        PlainMessage message(c.command, nullptr);
        EXPECT_STREQ(message.getCommandPath().data(), c.path) << c.command;
    }
}

}  // namespace
