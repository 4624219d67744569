#pragma once

#include "protocol/WebSocketOriginPolicy.h"
#include "protocol/WebSocketPacketFactory.h"

class WebSocketPacket;

// Follows a first line byte by byte along an HTTP request line,
// "<method> <target> HTTP/<digits>.<digits>" (any method and version), so
// that a line longer than any buffer is still told apart.
class RequestLineMatcher
{
public:
    // The next byte of the line (not its end); false once the bytes can no
    // longer become a request line.
    bool feed(unsigned char c);
    // The bytes so far are a whole request line.
    bool isWhole() const { return part_ == Part::Minor && seen_; }

private:
    enum class Part { Method, Target, Version, Major, Minor, None };

    Part part_ = Part::Method;
    // Bytes of the current part (for Version: of "HTTP/").
    unsigned int count_ = 0;
    bool seen_ = false;
};

// Recognises a WebSocket opening request at the start of a connection,
// builds the handshake response, and wraps and unwraps frames.
class WebSocketOverlay
{
public:
    enum DetectResult {
        DetectWait = 0,       // not enough bytes to tell
        DetectWebSocket = 1,  // complete GET request with version 13 and a key
        DetectPlain = 2,      // no HTTP request: plain text lines
        DetectRefused = 3,    // complete HTTP request that is no opening request
    };

    static constexpr unsigned int kKeySize = 64;
    static constexpr unsigned int kSupportedVersion = 13;
    static constexpr const char* kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

    // `buffer` holds `length` bytes and a terminating zero. The first line
    // decides: unless it is an HTTP request line ("<method> <target>
    // HTTP/<digits>.<digits>", any method) the connection is plain. A
    // request ends at its first empty line (CR LF or a bare LF ending each
    // line); a complete request is split into lines in place.
    int detectWebSocket(char* buffer, unsigned int length);
    // The last detectWebSocket found a whole HTTP request line: what
    // follows it is an HTTP request, complete or not, never plain lines.
    bool hasRequestLine() const { return requestLine_; }
    // Bytes of the request detectWebSocket read whole (up to its empty
    // line): what follows them are the client's first frames.
    unsigned int getRequestLength() const { return requestLength_; }

    // The "101 Switching Protocols" response for the key read by
    // detectWebSocket; its length.
    int getOpeningResponseMessage(char* buffer, unsigned int size);

    // One unmasked frame with FIN set and the given opcode; its length or -1
    // when it does not fit.
    [[nodiscard]] int encode(const char* data, unsigned int length, char* out,
                             unsigned int capacity, WebSocketOpcode opcode = WebSocketOpcodeText);

    // Decodes the complete frames at the start of `in`: the payloads of data
    // frames are joined into `out` (zero-terminated; close frames add
    // nothing). Decoding stops after the first control frame, which is
    // handed back in `control` when one is given (its opcode stays
    // Continuation when none came). The joined length goes to `decoded`
    // when one is given: a payload may hold NUL bytes. Returns the bytes
    // consumed, or -1 when not even one frame is complete.
    [[nodiscard]] int decode(const char* in, unsigned int length, char* out, unsigned int capacity,
                             WebSocketPacket* control = nullptr, unsigned int* decoded = nullptr);

    // The text after the first ": " of a header line, or null.
    static const char* getValueFromHeaderLine(const char* line);

    unsigned int getVersion() const { return version_; }
    const char* getKey() const { return key_; }
    // The Origin headers of the request detectWebSocket read whole.
    const WebSocketOriginPolicy::Request& getOriginRequest() const { return origin_; }

private:
    // How far the bytes of a first line go along an HTTP request line.
    enum LineMatch { LineMatchNone, LineMatchPrefix, LineMatchWhole };

    void readHeaderLine(const char* line);
    static LineMatch matchRequestLine(const char* line, unsigned int length);

    WebSocketPacketFactory factory_;
    unsigned char version_ = 0;
    unsigned int requestLength_ = 0;
    bool requestLine_ = false;
    char key_[kKeySize] = {};
    WebSocketOriginPolicy::Request origin_;
};
