#pragma once

class ProtocolClient;

// A request text and the client that sent it. The text is writable: the
// parser cuts it into fields in place.
class Command
{
public:
    // The longest request a message keeps; longer requests are cut.
    static constexpr unsigned int kMaxCommandLength = 8191;

    Command(const char* text, ProtocolClient* owner);
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    char* getCommand() { return command; }
    const char* getCommand() const { return command; }
    ProtocolClient* getOwner() const { return owner; }
    // The request was longer than kMaxCommandLength; only its beginning is kept.
    bool isCommandTruncated() const { return truncated; }

private:
    char command[kMaxCommandLength + 1];
    ProtocolClient* owner;
    bool truncated;
};
