// One exchange of the message handler over a recording transport.
#include "Fwp2TestSupport.h"
#include "fwp2/MessageHandler.h"
#include "fwp2/commands/GetMode.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using fwp2_test::bytes;
using fwp2_test::hex;
using PbFwp2Protocol::Linux::MessageHandler;
using PbFwp2Protocol::Linux::Command::GetMode;

// Sends are recorded; each receive hands out the next queued datagram, or
// -1 (a time-out) when none is queued.
class RecordingTransport : public MessageHandler::CommunicationInterface
{
public:
    // Kept outside the transport, because the handler destroys the transport and the test still
    // wants to read what happened.
    struct Record
    {
        std::vector<std::string> sent;
        std::vector<unsigned> capacities;
        std::deque<std::string> replies;
        bool destroyed = false;
    };

    // Holds a reference only, so the record must be declared before the handler and outlive it.
    explicit RecordingTransport(Record& record) : record_(record) {}
    ~RecordingTransport() override { record_.destroyed = true; }

    int send(const char* data, unsigned size) override
    {
        record_.sent.emplace_back(data, size);
        return static_cast<int>(size);
    }
    int receive(char* buffer, unsigned capacity) override
    {
        record_.capacities.push_back(capacity);
        if (record_.replies.empty()) {
            return -1;
        }
        // Copied before the pop, which destroys the queued string.
        std::string reply = record_.replies.front();
        record_.replies.pop_front();
        // A reply longer than the buffer loses its tail, and the rest is not kept for the next
        // receive.
        reply.resize(std::min<std::size_t>(reply.size(), capacity));
        reply.copy(buffer, reply.size());
        return static_cast<int>(reply.size());
    }

private:
    Record& record_;
};

TEST(MessageHandler, AnExchangeIsOneSendAndOneReceiveOfAtMost1024Bytes)
{
    RecordingTransport::Record record;
    record.replies.push_back(bytes("08 08 01 10 00 2A 02 08 1E"));
    {
        // The handler takes ownership of the transport. The inner scope ends its life, so that the
        // destroyed flag can be checked on both sides of it.
        MessageHandler handler(new RecordingTransport(record));
        GetMode command;
        const auto reply = handler.sendCommandSync(&command);
        ASSERT_TRUE(reply.hasMode());
        EXPECT_EQ(reply.getMode().getMode(), Brennix::Fwp2Protocol::APPLICATION_MODE);
        ASSERT_EQ(record.sent.size(), 1U);
        // Prefix 2, then 22 00: field 4, the request for the mode, with an empty body.
        EXPECT_EQ(hex(record.sent[0]), "02 22 00");
        EXPECT_EQ(record.capacities, std::vector<unsigned>{1024});
        EXPECT_FALSE(record.destroyed);
    }
    EXPECT_TRUE(record.destroyed);
}

TEST(MessageHandler, NoReplyOrAnEmptyOneIsTheEmptyReplyWithoutAResend)
{
    RecordingTransport::Record record;
    MessageHandler handler(new RecordingTransport(record));
    GetMode command;
    // Nothing is queued, so the receive answers -1. The second call gets a datagram of zero bytes,
    // and both must end in the empty reply.
    EXPECT_FALSE(handler.sendCommandSync(&command).hasResult());
    record.replies.push_back(std::string());
    EXPECT_FALSE(handler.sendCommandSync(&command).hasResult());
    // Two calls made two sends and two receives, so neither failure led to another try.
    EXPECT_EQ(record.sent.size(), 2U);
    EXPECT_EQ(record.capacities.size(), 2U);
}

TEST(MessageHandler, AReplyLongerThanTheBufferIsCutAndThenFailsToDecode)
{
    RecordingTransport::Record record;
    // An error text of 1100 bytes.
    std::string text(1100, 'x');
    Brennix::Fwp2Protocol::Response response;
    response.set_timestamp(1);
    response.set_result(Brennix::Fwp2Protocol::FAILED);
    response.mutable_error()->set_error(text);
    std::string body = response.SerializeAsString();
    // The error text alone is longer than the 1024 bytes received. The cut falls inside it, so its
    // length runs past the end and the whole reply is refused, with the result that came before
    // it.
    record.replies.push_back(bytes("DA 08") + body);
    MessageHandler handler(new RecordingTransport(record));
    GetMode command;
    EXPECT_FALSE(handler.sendCommandSync(&command).hasResult());
}

TEST(MessageHandler, ALateReplyAnswersTheNextExchange)
{
    RecordingTransport::Record record;
    MessageHandler handler(new RecordingTransport(record));
    GetMode command;
    // This exchange times out, and its reply is still to come.
    EXPECT_FALSE(handler.sendCommandSync(&command).hasMode());
    // The first exchange's reply comes now, then the second's.
    record.replies.push_back(bytes("08 08 01 10 00 2A 02 08 14"));
    record.replies.push_back(bytes("08 08 02 10 00 2A 02 08 1E"));
    // Replies are not matched to requests by timestamp or otherwise. The second call takes the
    // older datagram, with mode 14 hex, which is 20, and leaves the one with mode 30 queued.
    EXPECT_EQ(handler.sendCommandSync(&command).getMode().getMode(),
              Brennix::Fwp2Protocol::UPDATE_MODE);
}

TEST(MessageHandlerDeathTest, ATransportIsRequired)
{
    // The handler refuses a null transport when it is constructed, before any exchange.
    EXPECT_DEATH(MessageHandler(nullptr), "The CommunicationInterface must be provided! ");
}

}  // namespace
