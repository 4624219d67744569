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

    char* getCommand() { return command_; }
    const char* getCommand() const { return command_; }
    ProtocolClient* getOwner() const { return owner_; }
    // The request was longer than kMaxCommandLength; only its beginning is kept.
    bool isCommandTruncated() const { return truncated_; }

protected:
    // Takes the text and owner of another request, as the constructor does.
    void assign(const char* text, ProtocolClient* owner);

private:
    // The owner and the flag first: a short request is written in the
    // message's first cache line by its transport's thread, and only that
    // line passes to the processor's.
    ProtocolClient* owner_;
    bool truncated_;
    char command_[kMaxCommandLength + 1];
};
