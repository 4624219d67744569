/*
 * Cuts one input into chunks, feeds them to a response buffer and runs the answer parsers over
 * each block that the buffer delivers. The handler leaves a broken bound in failure, and
 * runBoardLinkInput() looks there after each chunk, next to the buffer's own sizes, and returns
 * the first breach. Handler and buffer are made anew for each input, so no half-read line carries
 * over to the next one; parser and generator are shared.
 */
#include "BoardLinkFuzzInput.h"

#include "boards/BoardCommand.h"
#include "boards/Bx3CommandGenerator.h"
#include "boards/Bx3ResponseBuffer.h"
#include "boards/Bx3ResponseHandlerInterface.h"
#include "boards/Bx3ResponseParser.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/PropertyDescriptorList.h"
#include "protocol/BX3Escaper.h"

#include <vector>

namespace {

Bx3ResponseParser parser;
Bx3CommandGenerator generator;

class FuzzedCommand : public BoardCommand
{
public:
    // The command kind given here does not limit the readings: the handler passes the same lines
    // to one parser after another.
    explicit FuzzedCommand(unsigned short signature)
        : BoardCommand(&parser, &generator, signature, GET_ALL, nullptr, String(), String())
    {}
    void processCommandResponse() override {}
};

// Every reading of every answer, as the commands of every kind would.
class ParsingHandler : public Bx3ResponseHandlerInterface
{
public:
    void handleBx3Response(String& blockText, unsigned short signature) override
    {
        // The parsers take split lines, not text, so the block goes through a command that holds
        // it and hands out its lines.
        FuzzedCommand command(signature);
        command.saveRawResponse(blockText);
        const Bx3ResponseLines& lines = command.getResponse();
        char echo[16];
        String first, second;
        bool readOnly = false;
        // Any answer may be refused; only a crash or an overrun counts.
        (void)parser.processSetCommand(lines, echo, sizeof echo);
        (void)parser.processCallCommand(lines, first, second);
        (void)parser.processManCommand(lines, first);
        (void)parser.processOpenCommand(lines);
        (void)parser.processCloseCommand(lines);
        (void)parser.processGetPropertyCommand(lines, first, &readOnly);
        ChildNodeNameList children;
        PropertyDescriptorList properties;
        MethodNameList methods;
        (void)parser.processGetChildNodesCommand(lines, &children);
        (void)parser.processGetvirtualCommand(lines, &children);
        (void)parser.processGetPropsCommand(lines, &properties);
        (void)parser.processGetMethodsCommand(lines, &methods);
        (void)parser.processGetAllCommand(lines, &children, &properties, &methods);
        (void)parser.processGetAllPropertiesAndMethodsCommand(lines, &properties, &methods, true);
        if (blockText.size() > Bx3ResponseBuffer::kMaxAnswerLength) {
            failure = "an answer beyond the bound was delivered";
        }
    }
    bool handleBx3PropertyNotification(NotificationType kind, String&, String&, String& value,
                                       bool) override
    {
        // Relies on the enumerators lying in one run from NOTIFICATION_CHG to NOTIFICATION_DEL.
        if (kind < NOTIFICATION_CHG || kind > NOTIFICATION_DEL) {
            failure = "a notification of no kind was delivered";
        }
        // Exactly the value's length and a terminator, so that a memory checker notices if
        // unescaping ever writes more than it read.
        std::vector<char> plain(value.size() + 1);
        BX3Escaper::unescapeString(value.data(), plain.data(), plain.size());
        return true;
    }

    std::string failure;
};

}  // namespace

std::string runBoardLinkInput(const std::string& bytes)
{
    if (bytes.empty()) {
        return std::string();
    }
    // A first byte of 0x00 gives chunks of 1 and 0xFF gives 256. The cast keeps bytes from 0x80 up
    // from going negative where char is signed, and the added one keeps the loop below advancing.
    const std::size_t chunk = static_cast<unsigned char>(bytes[0]) + 1U;
    ParsingHandler handler;
    Bx3ResponseBuffer buffer(&handler);
    for (std::size_t at = 1; at < bytes.size(); at += chunk) {
        // The link reader hands over text: a NUL ends a chunk.
        buffer.processRawData(bytes.substr(at, chunk).c_str());
        if (!handler.failure.empty()) {
            return handler.failure;
        }
        if (buffer.getPending().size() > Bx3ResponseBuffer::kMaxLineLength) {
            return "the line buffer outgrew its bound";
        }
        if (buffer.getBlockText().size() > Bx3ResponseBuffer::kMaxAnswerLength) {
            return "the answer outgrew its bound";
        }
        if (buffer.getContinuationCount() > Bx3ResponseBuffer::kMaxContinuations) {
            return "too many continued answers";
        }
    }
    return std::string();
}
