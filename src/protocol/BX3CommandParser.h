#pragma once

#include "protocol/BX3CommandType.h"
#include "runtime/Bx3ErrorCodes.h"

class Bx3ProtocolMessage;

// Decides whether one request line is well formed and fills the message's
// fields from it; the node tree is not consulted. Works in place on the
// message's command text, into which it writes terminators. Every grammar
// failure is a syntax error (1); a line that was cut at the request limit is
// refused as too long (9).
class BX3CommandParser
{
public:
    // Node paths are copied into a buffer of this size, names into one of
    // kMaxNameLength + 1: one more character fails the line.
    static constexpr unsigned int kMaxNodePathLength = 255;
    static constexpr unsigned int kMaxNameLength = 254;

    BX3CommandParser() = default;

    [[nodiscard]] Bx3ErrorCodes_t parseBX3Command(Bx3ProtocolMessage* message);

    void init(Bx3ProtocolMessage* message);
    int preprocessCommand();
    void identifyCommand();

    int parseGetAll();
    int parseGet();
    int parseSet();
    int parseCall();
    int parseMan();
    int parseOpen();
    int parseClose();
    int parseService();

    unsigned int generateNodePath();
    bool validateNodePath() const;
    bool checkAndRemoveTerminators();
    int checkTerminatingNullChar() const;
    unsigned int parsePropertyName();
    unsigned int parseMethodName();
    static unsigned int parseNodeName(const char* source, char* destination, unsigned int size);
    static unsigned int parsePropName(const char* source, char* destination, unsigned int size);
    static bool isValidNodeNameChar(char character);
    static bool isValidPropertyNameChar(char character);
    bool parseSignature();
    bool isValidProtocolCommand() const;

private:
    int ruleResult(bool accepted) const { return accepted ? 0 : 1; }
    // The rule of the stored command type; 0 or 1.
    int parseByType();
    // The node path at the cursor, accepted by validateNodePath.
    bool parseValidatedNodePath();
    // Steps over the character when it stands at the cursor.
    bool skip(char expected);
    // A property or method name at the cursor, stored in the message.
    unsigned int parseName(void (Bx3ProtocolMessage::*store)(const char*));

    Bx3ProtocolMessage* message_ = nullptr;
    char* cursor_ = nullptr;
    char signatureBuffer_[5] = {};
};
