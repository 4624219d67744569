/*
 * Turns one braced text command into a bracketed answer. The braces are stripped into command_,
 * the text is classified into opType_, and the matching handler parses its own arguments and
 * appends items to response_. These three members carry the state between the steps, so they are
 * cleared first and the steps must run in this order. Handlers check ranges before they call the
 * board, and most errors become an item of the answer.
 */
#include "protocol/DebugProtocolServer.h"

#include "protocol/DebugProtocolBoard.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned int kOpPrefixLength = 4;  // "!IC(", "!RD(", "!WR("
// Two digits for each of 256 registers make 512, and 16 more leave room for the prefix.
constexpr unsigned short kReadItemBlock = 2 * DebugProtocolCard::kRegistersPerPage + 16;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The terminating zero also gives -1, which is what ends the parsing at the end of a text.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Bytes from pairs of hex digits, up to the first character that is not
// one; a single last digit is a byte of its own. Stops after `capacity`
// bytes; the count, or capacity + 1 when there was more.
unsigned int parseHexBytes(const char* text, unsigned char* data, unsigned int capacity)
{
    unsigned int count = 0;
    while (hexValue(text[0]) >= 0) {
        // Tested before storing, so the buffer is never overrun. With capacity 2, "0A1B2C" stores
        // two bytes and returns 3.
        if (count == capacity) {
            return capacity + 1;
        }
        const int high = hexValue(text[0]);
        // Reading one character ahead stays inside the text: text[0] is a digit here, so text[1]
        // is at worst the terminator. "0A1B2" gives 0A, 1B and 02.
        const int low = hexValue(text[1]);
        if (low < 0) {
            data[count++] = static_cast<unsigned char>(high);
            break;
        }
        data[count++] = static_cast<unsigned char>(high * 16 + low);
        text += 2;
    }
    return count;
}

}  // namespace

String DebugProtocolServer::performCommand(const char* text)
{
    init();
    // The short circuit matters: the operation is read from command_, which is filled only when
    // the braces were right.
    if (!preprocessCommand(text) || !getOpType()) {
        generateResponseLine(DebugProtocol_String_GenericError);
    } else {
        handleCommand();
    }
    return response_;
}

void DebugProtocolServer::init()
{
    command_.clear();
    response_.clear();
    opType_ = None;
}

bool DebugProtocolServer::preprocessCommand(const char* text)
{
    if (text == nullptr) {
        return false;
    }
    const size_t length = std::strlen(text);
    // Three characters are the least that leave something between the braces, so "{}" is refused.
    if (length < 3 || text[0] != '{' || text[length - 1] != '}') {
        return false;
    }
    // For "{PING}" the length is 6, and the 4 characters from index 1 are kept.
    command_.append(text + 1, static_cast<int>(length - 2));
    return true;
}

bool DebugProtocolServer::getOpType()
{
    const char* text = command_.data();
    // Commands without arguments must match in full, which also keeps "I" and "IS" apart. Those
    // with arguments are matched by their first four characters, and their handler checks the
    // rest.
    if (std::strcmp(text, DebugProtocol_String_Ping) == 0) {
        opType_ = Ping;
    } else if (std::strcmp(text, DebugProtocol_String_Product_Name) == 0) {
        opType_ = ProductName;
    } else if (std::strcmp(text, DebugProtocol_String_ListSlots) == 0) {
        opType_ = ListSlots;
    } else if (std::strcmp(text, DebugProtocol_String_Firmware) == 0) {
        opType_ = Firmware;
    } else if (std::strncmp(text, DebugProtocol_String_ListICs, kOpPrefixLength) == 0) {
        opType_ = ListChips;
    } else if (std::strncmp(text, DebugProtocol_String_Read, kOpPrefixLength) == 0) {
        opType_ = Read;
    } else if (std::strncmp(text, DebugProtocol_String_Write, kOpPrefixLength) == 0) {
        opType_ = Write;
    } else {
        return false;
    }
    return true;
}

void DebugProtocolServer::handleCommand()
{
    DebugProtocolBoard* board = DebugProtocolBoard::instance;
    switch (opType_) {
        case Ping:
            handlePing();
            break;
        case ProductName:
            handleProductName(board);
            break;
        case ListSlots:
            handleListSlots(board);
            break;
        case Firmware:
            handleFirmware();
            break;
        case ListChips:
            handleListChips(board);
            break;
        case Read:
            handleRead(board);
            break;
        case Write:
            handleWrite(board);
            break;
        default:
            break;
    }
}

void DebugProtocolServer::generateResponseLine(const char* text)
{
    // Appends rather than replaces, so a listing grows item by item into one answer such as "(SL#
    // 0 A)(SL# 1 B)(SL END)".
    response_.append('(');
    response_.append(text);
    response_.append(')');
}

unsigned int DebugProtocolServer::scanCommand(const char* format, const char* text,
                                              unsigned int* values, unsigned int maxValues) const
{
    // Literals must match exactly, and each "%u" takes a run of digits. For "!IC(7)" the value 7
    // is stored and 1 returned. The count says nothing about text after the last number: "!IC(7"
    // returns 1 as well.
    unsigned int converted = 0;
    while (*format != '\0') {
        if (format[0] == '%' && format[1] == 'u') {
            // Stops before a value would be written past the caller's array; a sign or a space is
            // no digit and ends the scan too.
            if (converted == maxValues || !isDigit(*text)) {
                break;
            }
            unsigned long long value = 0;
            while (isDigit(*text)) {
                // Once the value is past UINT_MAX it stops growing, so the wider type cannot
                // overflow however long the number is. The remaining digits are still skipped, to
                // reach the next literal.
                if (value <= UINT_MAX) {
                    value = value * 10 + static_cast<unsigned int>(*text - '0');
                }
                ++text;
            }
            values[converted++] = value > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(value);
            format += 2;
            continue;
        }
        if (*format != *text) {
            break;
        }
        ++format;
        ++text;
    }
    return converted;
}

void DebugProtocolServer::handlePing()
{
    generateResponseLine(DebugProtocol_String_Pong);
}

void DebugProtocolServer::handleProductName(DebugProtocolBoard* board)
{
    if (board == nullptr) {
        generateResponseLine(DebugProtocol_String_GenericError);
        return;
    }
    String item("I:");
    item.append(board->DebugProtocol__ProductName());
    generateResponseLine(item.data());
}

void DebugProtocolServer::handleListSlots(DebugProtocolBoard* board)
{
    if (board == nullptr) {
        // The answer stays empty without a board, while a board with no cards still gives the end
        // marker.
        return;
    }
    for (unsigned int slot = 0; slot < kMaxListed; ++slot) {
        const char* name = board->DebugProtocol__CardName(slot);
        if (name == nullptr) {
            break;
        }
        // The temporary string lives until the call returns, by which time its text has been
        // appended.
        generateResponseLine(String::createFormattedString("SL# %u %s", slot, name).data());
    }
    generateResponseLine(DebugProtocol_String_SlotsEnd);
}

void DebugProtocolServer::handleFirmware()
{
    generateResponseLine(DebugProtocol_String_FW_Version);
}

void DebugProtocolServer::handleListChips(DebugProtocolBoard* board)
{
    unsigned int card = 0;
    if (board == nullptr ||
        scanCommand(DebugProtocol_String_ListICs, command_.data(), &card, 1) != 1) {
        return;
    }
    // Without this check the name lookup would return null for such a card, and the answer would
    // be empty instead of an error.
    if (card > DebugProtocolCard::kMaxSelector) {
        generateResponseLine(DebugProtocol_String_GenericError);
        return;
    }
    // No end marker follows the chips, so a card without any gives an empty answer.
    for (unsigned int chip = 0; chip < kMaxListed; ++chip) {
        const char* name = board->DebugProtocol__ChipName(card, chip);
        if (name == nullptr) {
            break;
        }
        generateResponseLine(String::createFormattedString("!IC#%u=%s", chip, name).data());
    }
}

void DebugProtocolServer::handleRead(DebugProtocolBoard* board)
{
    if (board == nullptr) {
        return;
    }
    // card, chip, page, address, length
    unsigned int v[5] = {};
    // The whole range is checked before the first piece is read. A length of 256 is accepted at
    // address 0 only, and the pieces below bring it within the 8-bit count of a single call.
    if (scanCommand(DebugProtocol_String_Read, command_.data(), v, 5) != 5 ||
        v[0] > DebugProtocolCard::kMaxSelector || v[1] > DebugProtocolCard::kMaxSelector ||
        v[2] > DebugProtocolCard::kMaxSelector || !DebugProtocolCard::fitsPage(v[3], v[4])) {
        generateResponseLine(DebugProtocol_String_GenericError);
        return;
    }
    // Sized for a whole page in hex, so the digits do not regrow the text.
    String item(DebugProtocol_String_ReadResponse, kReadItemBlock);
    unsigned int address = v[3];
    unsigned int remaining = v[4];
    // Reading 200 bytes from address 16 takes two calls: 128 at 16, then 72 at 144. A length of 0
    // makes no call and answers "(RD=)".
    while (remaining != 0) {
        const unsigned int chunk = remaining < kReadChunk ? remaining : kReadChunk;
        unsigned char buffer[kReadChunk] = {};
        unsigned int got = board->DebugProtocol__Read(v[0], v[1], v[2], address,
                                                      static_cast<unsigned char>(chunk), buffer);
        if (got == 0) {
            // Digits of earlier pieces stay in the answer, so a failure in a later piece puts the
            // error text after them.
            item.append(DebugProtocol_String_Read_Error);
            break;
        }
        // Keeps the loop below inside the buffer should the board report more than was asked.
        if (got > chunk) {
            got = chunk;
        }
        for (unsigned int i = 0; i < got; ++i) {
            // Two digits and the terminator; only the digits are appended.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02hhX", buffer[i]);
            item.append(hex, 2);
        }
        remaining -= chunk;
        address += chunk;
    }
    generateResponseLine(item.data());
}

void DebugProtocolServer::handleWrite(DebugProtocolBoard* board)
{
    if (board == nullptr) {
        return;
    }
    // card, chip, page, address
    unsigned int v[4] = {};
    // The format covers the part up to the closing bracket, so the data is found by its equals
    // sign; a negative position means there is none.
    const int equals = command_.findFirstOf('=');
    if (scanCommand(DebugProtocol_String_Write, command_.data(), v, 4) != 4 || equals < 0) {
        generateResponseLine(DebugProtocol_String_GenericError);
        return;
    }
    unsigned char data[kMaxWriteLength];
    // For "!WR(0,1,2,16)=0A1B" the count is 2, and 0A and 1B go to addresses 16 and 17. Too many
    // digits give 256, which the check below refuses before the count is narrowed to 8 bits.
    const unsigned int count = parseHexBytes(command_.data() + equals + 1, data, kMaxWriteLength);
    // Nothing to write, more than the chips' 8-bit count, or a register
    // beyond the page: refused, never sent cut down and reported as written.
    if (count == 0 || count > kMaxWriteLength || v[0] > DebugProtocolCard::kMaxSelector ||
        v[1] > DebugProtocolCard::kMaxSelector || v[2] > DebugProtocolCard::kMaxSelector ||
        !DebugProtocolCard::fitsPage(v[3], count)) {
        generateResponseLine(DebugProtocol_String_GenericError);
        return;
    }
    const unsigned int written = board->DebugProtocol__Write(
        v[0], v[1], v[2], v[3], static_cast<unsigned char>(count), data);
    generateResponseLine(written != 0 ? DebugProtocol_String_Write_OK
                                      : DebugProtocol_String_Write_Error);
}
