#include "protocol/WebSocketOverlay.h"

#include "protocol/WebSocketPacket.h"
#include "runtime/Base64.h"
#include "runtime/Sha1.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr const char kWebSocketMethod[] = "GET";
constexpr const char kVersionStart[] = "HTTP/";
constexpr const char kVersionHeader[] = "Sec-WebSocket-Version";
constexpr const char kKeyHeader[] = "Sec-WebSocket-Key";
constexpr const char kOriginHeader[] = "Origin";
constexpr unsigned int kAcceptSize = 32;

// HTTP header names are case-insensitive: clients that canonicalise them
// ("Sec-Websocket-Key") are valid peers.
bool startsWithName(const char* line, const char* name)
{
    return strncasecmp(line, name, std::strlen(name)) == 0;
}

// The value of the header when the line is that header: the whole name
// before the colon ("Origin-X" is another header), the value without the
// blanks around it.
bool readHeader(const char* line, const char* name, std::string* value)
{
    const std::size_t length = std::strlen(name);
    if (strncasecmp(line, name, length) != 0 || line[length] != ':') {
        return false;
    }
    const char* begin = line + length + 1;
    while (*begin == ' ' || *begin == '\t') {
        ++begin;
    }
    const char* end = begin + std::strlen(begin);
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) {
        --end;
    }
    value->assign(begin, end);
    return true;
}

// The characters of an HTTP method (RFC 9110 "tchar").
bool isTokenCharacter(unsigned char c)
{
    return c != '\0' && (std::isalnum(c) != 0 || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// A browser writes every other byte of a target percent-encoded.
bool isTargetCharacter(unsigned char c)
{
    return c > ' ' && c < 0x7F;
}

// From the end of a line on: the bytes up to and including the line end
// of the first empty line behind it, 0 while there is none. A line ends
// in CR LF or a bare LF: a tool that writes bare LFs is answered too.
unsigned int findEmptyLine(const char* text, unsigned int length)
{
    for (unsigned int i = 0; i < length; ++i) {
        if (text[i] != '\n') {
            continue;
        }
        if (i + 1 < length && text[i + 1] == '\n') {
            return i + 2;
        }
        if (i + 2 < length && text[i + 1] == '\r' && text[i + 2] == '\n') {
            return i + 3;
        }
    }
    return 0;
}
}  // namespace

int WebSocketOverlay::detectWebSocket(char* buffer, unsigned int length)
{
    requestLength_ = 0;
    requestLine_ = false;
    // The first line decides: a BX3 client never sends an HTTP request
    // line, and a browser sends nothing before one. Bytes that can no
    // longer become one are plain at once.
    unsigned int firstLineEnd = 0;
    while (firstLineEnd < length && buffer[firstLineEnd] != '\r' && buffer[firstLineEnd] != '\n') {
        ++firstLineEnd;
    }
    const LineMatch match = matchRequestLine(buffer, firstLineEnd);
    if (match == LineMatchNone) {
        return DetectPlain;
    }
    if (firstLineEnd == length) {
        return DetectWait;
    }
    if (match != LineMatchWhole) {
        return DetectPlain;
    }
    requestLine_ = true;
    requestLength_ = findEmptyLine(buffer + firstLineEnd, length - firstLineEnd);
    if (requestLength_ == 0) {
        return DetectWait;
    }
    requestLength_ += firstLineEnd;

    const bool get = std::strncmp(buffer, kWebSocketMethod, sizeof kWebSocketMethod - 1) == 0 &&
                     buffer[sizeof kWebSocketMethod - 1] == ' ';
    version_ = 0;
    std::memset(key_, 0, sizeof key_);
    origin_ = WebSocketOriginPolicy::Request();
    char* line = buffer;
    char* end = buffer + requestLength_;
    while (line < end) {
        char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') {
            ++lineEnd;
        }
        char* next = lineEnd;
        if (next < end) {
            const bool cr = *next == '\r';
            *next++ = '\0';
            if (cr && next < end && *next == '\n') {
                ++next;
            }
        }
        readHeaderLine(line);
        line = next;
    }
    return get && version_ == kSupportedVersion && key_[0] != '\0' ? DetectWebSocket
                                                                   : DetectRefused;
}

bool RequestLineMatcher::feed(unsigned char c)
{
    // Each part must be there and be followed by its separator.
    const auto step = [&](bool own, unsigned char separator, Part following) {
        if (own) {
            seen_ = true;
        } else if (c == separator && seen_) {
            part_ = following;
            count_ = 0;
            seen_ = false;
        } else {
            part_ = Part::None;
        }
    };
    const bool digit = std::isdigit(c) != 0;
    switch (part_) {
        case Part::Method:
            step(isTokenCharacter(c), ' ', Part::Target);
            break;
        case Part::Target:
            step(isTargetCharacter(c), ' ', Part::Version);
            break;
        case Part::Version:
            if (c != static_cast<unsigned char>(kVersionStart[count_])) {
                part_ = Part::None;
            } else if (++count_ == sizeof kVersionStart - 1) {
                part_ = Part::Major;
            }
            break;
        case Part::Major:
            step(digit, '.', Part::Minor);
            break;
        case Part::Minor:
            // Nothing follows the version.
            step(digit, '\0', Part::None);
            break;
        case Part::None:
            break;
    }
    return part_ != Part::None;
}

WebSocketOverlay::LineMatch WebSocketOverlay::matchRequestLine(const char* line,
                                                               unsigned int length)
{
    RequestLineMatcher matcher;
    for (unsigned int i = 0; i < length; ++i) {
        if (!matcher.feed(static_cast<unsigned char>(line[i]))) {
            return LineMatchNone;
        }
    }
    return matcher.isWhole() ? LineMatchWhole : LineMatchPrefix;
}

void WebSocketOverlay::readHeaderLine(const char* line)
{
    std::string text;
    if (readHeader(line, kOriginHeader, &text)) {
        // A second Origin makes the request foreign, whatever the first.
        ++origin_.originCount;
        origin_.origin = text;
        return;
    }
    const char* value = getValueFromHeaderLine(line);
    if (value == nullptr) {
        return;
    }
    if (startsWithName(line, kVersionHeader)) {
        unsigned int version = 0;
        for (int i = 0; i < 2 && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
            version = version * 10 + static_cast<unsigned int>(value[i] - '0');
        }
        version_ = static_cast<unsigned char>(version);
    } else if (startsWithName(line, kKeyHeader)) {
        std::strncpy(key_, value, sizeof key_ - 1);
        key_[sizeof key_ - 1] = '\0';
    }
}

const char* WebSocketOverlay::getValueFromHeaderLine(const char* line)
{
    const char* separator = std::strstr(line, ": ");
    return separator == nullptr ? nullptr : separator + 2;
}

int WebSocketOverlay::getOpeningResponseMessage(char* buffer, unsigned int size)
{
    SHA1Context context;
    SHA1Reset(&context);
    // Both texts are short: the key is cut to its buffer, the GUID is fixed.
    SHA1Input(&context, reinterpret_cast<const unsigned char*>(key_),
              static_cast<unsigned int>(std::strlen(key_)));
    SHA1Input(&context, reinterpret_cast<const unsigned char*>(kGuid),
              static_cast<unsigned int>(std::strlen(kGuid)));
    SHA1Result(&context);
    unsigned char digest[kSha1DigestSize];
    for (unsigned int i = 0; i < 5; ++i) {
        const uint32_t word = htonl(context.intermediateHash[i]);
        std::memcpy(digest + 4 * i, &word, sizeof word);
    }
    char accept[kAcceptSize];
    // The digest's text always fits.
    (void)Base64::encode(digest, sizeof digest, accept, sizeof accept);
    return std::snprintf(buffer, size,
                         "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                         "Connection: Upgrade\r\nSec-WebSocket-Accept: %s\r\n\r\n",
                         accept);
}

int WebSocketOverlay::encode(const char* data, unsigned int length, char* out,
                             unsigned int capacity, WebSocketOpcode opcode)
{
    WebSocketPacket packet;
    packet.setFin(true);
    packet.setOpcode(opcode);
    packet.setPayload(reinterpret_cast<const uint8_t*>(data), length);
    return factory_.createFromPacket(&packet, reinterpret_cast<uint8_t*>(out), capacity);
}

int WebSocketOverlay::decode(const char* in, unsigned int length, char* out, unsigned int capacity,
                             WebSocketPacket* control, unsigned int* decoded)
{
    if (control != nullptr) {
        control->setOpcode(WebSocketOpcodeContinuation);
    }
    unsigned int consumed = 0;
    unsigned int written = 0;
    if (capacity > 0) {
        out[0] = '\0';
    }
    while (consumed < length) {
        WebSocketPacket packet;
        const int frame = factory_.createFromRawData(
            reinterpret_cast<const uint8_t*>(in) + consumed, length - consumed, &packet);
        if (frame < 0) {
            break;
        }
        consumed += static_cast<unsigned int>(frame);
        if (packet.isControlFrame()) {
            if (control != nullptr) {
                *control = packet;
            }
            break;
        }
        // Room for the payload and the terminator behind it.
        const uint64_t frameLength = packet.getPayloadLength();
        const unsigned int room = capacity > written ? capacity - written - 1 : 0;
        const unsigned int payload =
            frameLength > room ? room : static_cast<unsigned int>(frameLength);
        if (payload > 0) {
            std::memcpy(out + written, packet.getPayload(), payload);
            written += payload;
        }
        if (capacity > written) {
            out[written] = '\0';
        }
    }
    if (decoded != nullptr) {
        *decoded = written;
    }
    return consumed == 0 ? -1 : static_cast<int>(consumed);
}
