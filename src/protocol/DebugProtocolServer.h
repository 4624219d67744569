#pragma once

#include "runtime/String.h"

class DebugProtocolBoard;

// Answers one braced debug command ("{PING}", "{!RD(0,1,2,16,4)}") with
// items in brackets and no line end: "(PONG!)", "(RD=0A1B2C3D)". Register
// access goes to the registered DebugProtocolBoard. One server belongs to
// one debug client; each command starts from a cleared state.
class DebugProtocolServer
{
public:
    static constexpr const char* DebugProtocol_String_Ping = "PING";
    static constexpr const char* DebugProtocol_String_Pong = "PONG!";
    static constexpr const char* DebugProtocol_String_Product_Name = "I";
    static constexpr const char* DebugProtocol_String_ListSlots = "IS";
    static constexpr const char* DebugProtocol_String_SlotsEnd = "SL END";
    static constexpr const char* DebugProtocol_String_Firmware = "!FW";
    static constexpr const char* DebugProtocol_String_FW_Version = "!DBG_1.0";
    static constexpr const char* DebugProtocol_String_ListICs = "!IC(%u)";
    static constexpr const char* DebugProtocol_String_Read = "!RD(%u,%u,%u,%u,%u)";
    static constexpr const char* DebugProtocol_String_ReadResponse = "RD=";
    static constexpr const char* DebugProtocol_String_Read_Error = "NACK";
    static constexpr const char* DebugProtocol_String_Write = "!WR(%u,%u,%u,%u)";
    static constexpr const char* DebugProtocol_String_Write_OK = "WR=OK";
    static constexpr const char* DebugProtocol_String_Write_Error = "WR=NACK";
    static constexpr const char* DebugProtocol_String_GenericError = "ERR00";

    // Slots and chips are listed up to the first missing name, at most this many.
    static constexpr unsigned int kMaxListed = 100;
    // A read goes to the chips in pieces of at most this many bytes.
    static constexpr unsigned int kReadChunk = 128;
    // The most bytes one write carries: the chips take an 8-bit count.
    static constexpr unsigned int kMaxWriteLength = 255;

    DebugProtocolServer() = default;
    virtual ~DebugProtocolServer() = default;
    DebugProtocolServer(const DebugProtocolServer&) = delete;
    DebugProtocolServer& operator=(const DebugProtocolServer&) = delete;

    // `text` is the whole command, braces included; the answer may be empty
    // (a board command while no board is registered).
    String performCommand(const char* text);

private:
    enum OpType {
        None = 0,
        Ping = 1,
        ProductName = 2,
        ListSlots = 3,
        Firmware = 4,
        ListChips = 5,
        Read = 6,
        Write = 7,
    };

    void init();
    bool preprocessCommand(const char* text);
    bool getOpType();
    void handleCommand();
    void generateResponseLine(const char* text);
    // Matches `text` against `format`, whose only conversion is "%u" (plain
    // decimal digits; a value beyond unsigned int saturates, so it can never
    // pass a range check as a small number). The count of values converted
    // before the first mismatch.
    unsigned int scanCommand(const char* format, const char* text, unsigned int* values,
                             unsigned int maxValues) const;

    void handlePing();
    void handleProductName(DebugProtocolBoard* board);
    void handleListSlots(DebugProtocolBoard* board);
    void handleFirmware();
    void handleListChips(DebugProtocolBoard* board);
    void handleRead(DebugProtocolBoard* board);
    void handleWrite(DebugProtocolBoard* board);

    String command_;
    String response_;
    int opType_ = None;
};
