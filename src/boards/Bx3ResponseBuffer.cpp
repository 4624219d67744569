#include "boards/Bx3ResponseBuffer.h"

#include "boards/Bx3ResponseHandlerInterface.h"
#include "protocol/Bx3ProtocolParser.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr unsigned short kBlockTextBlockSize = 256;
// "{", four hexadecimal digits, CR LF.
constexpr unsigned int kOpenerLength = 7;
// "}" CR LF.
constexpr unsigned int kCloserLength = 3;
// A notification line is longer than "CHG " and CR LF.
constexpr unsigned int kMinNotificationLength = 6;

const char* findLast(const char* text, unsigned int length, char c)
{
    for (unsigned int i = length; i > 0; --i) {
        if (text[i - 1] == c) {
            return text + i - 1;
        }
    }
    return nullptr;
}

// A brace counts unless a backslash escapes it; one at the start always does.
bool isUnescaped(const char* line, const char* brace)
{
    return brace != nullptr && (brace == line || brace[-1] != '\\');
}

}  // namespace

Bx3ResponseBuffer::Bx3ResponseBuffer(Bx3ResponseHandlerInterface* handler)
    : handler_(handler), blockText_("", kBlockTextBlockSize)
{}

Bx3ResponseBuffer::~Bx3ResponseBuffer() = default;

void Bx3ResponseBuffer::processRawData(const char* data, unsigned int size)
{
    if (data == nullptr) {
        return;
    }
    const char* rest = data;
    const char* const end = data + size;
    while (const auto* lineFeed = static_cast<const char*>(
               std::memchr(rest, '\n', static_cast<std::size_t>(end - rest)))) {
        const unsigned int length = static_cast<unsigned int>(lineFeed - rest) + 1;
        if (!lineTooLong_ && pending_.size() + length <= kMaxLineLength) {
            pending_.append(rest, static_cast<int>(length));
            if (std::memchr(pending_.data(), '\0', pending_.size()) != nullptr) {
                // Not a line of the protocol; what follows it is read anew.
                abandonBlock();
            } else {
                handleLine(pending_.data(), pending_.size());
            }
        } else {
            // Part of the line is lost: as bad as a line without CR LF.
            abandonBlock();
        }
        pending_.clear();
        lineTooLong_ = false;
        rest = lineFeed + 1;
    }
    const auto length = static_cast<unsigned int>(end - rest);
    if (lineTooLong_ || pending_.size() + length > kMaxLineLength) {
        lineTooLong_ = true;
        pending_.clear();
        return;
    }
    pending_.append(rest, static_cast<int>(length));
}

void Bx3ResponseBuffer::handleLine(const char* line, unsigned int length)
{
    if (length < 2 || line[length - 2] != '\r') {
        abandonBlock();
        return;
    }
    const char* opener = findLast(line, length, '{');
    if (!isUnescaped(line, opener)) {
        // Notifications first: one between the lines of an answer is not
        // part of it.
        if (!handleNotification(line, length) && inBlock_) {
            handleBlockLine(line, length);
        }
        return;
    }
    // Whatever was collected belongs to no answer any more.
    abandonBlock();
    handleOpener(opener, length - static_cast<unsigned int>(opener - line));
}

void Bx3ResponseBuffer::handleOpener(const char* line, unsigned int length)
{
    if (length != kOpenerLength || line[5] != '\r' || line[6] != '\n') {
        return;
    }
    unsigned int signature = 0;
    for (unsigned int i = 1; i <= 4; ++i) {
        const unsigned char digit = static_cast<unsigned char>(line[i]);
        if (std::isxdigit(digit) == 0) {
            return;
        }
        signature = signature * 16 +
                    static_cast<unsigned int>(
                        std::isdigit(digit) != 0 ? digit - '0' : std::tolower(digit) - 'a' + 10);
    }
    currentSignature_ = static_cast<unsigned short>(signature);
    inBlock_ = true;
    auto continued = continuations_.find(currentSignature_);
    if (continued != continuations_.end()) {
        // Without the "|" that marked the earlier block as continued.
        blockText_ = continued->second.substr(0, continued->second.size() - 1);
        continuations_.erase(continued);
    }
}

void Bx3ResponseBuffer::handleBlockLine(const char* line, unsigned int length)
{
    const char* closer = static_cast<const char*>(std::memchr(line, '}', length));
    if (!isUnescaped(line, closer)) {
        (void)appendToBlock(line, length);  // past the bound the block is abandoned there
        return;
    }
    if (closer + kCloserLength != line + length) {
        return;  // "}" not followed by exactly CR LF: the line is dropped
    }
    if (!appendToBlock(line, static_cast<unsigned int>(closer - line))) {
        return;
    }
    const bool continued = closer > line && closer[-1] == '|';
    if (!continued) {
        handler_->handleBx3Response(blockText_, currentSignature_);
    } else if (continuations_.size() < kMaxContinuations ||
               continuations_.count(currentSignature_) != 0) {
        continuations_[currentSignature_] = blockText_;
    }
    blockText_.clear();
    inBlock_ = false;
}

bool Bx3ResponseBuffer::appendToBlock(const char* text, unsigned int length)
{
    if (blockText_.size() + length > kMaxAnswerLength) {
        abandonBlock();
        return false;
    }
    blockText_.append(text, static_cast<int>(length));
    return true;
}

void Bx3ResponseBuffer::abandonBlock()
{
    blockText_.clear();
    inBlock_ = false;
    currentSignature_ = 0;
}

bool Bx3ResponseBuffer::handleNotification(const char* line, unsigned int length)
{
    if (length < kMinNotificationLength) {
        return false;
    }
    const std::string copy(line, length - 2);
    const char* text = copy.c_str();
    NotificationType kind = Bx3ProtocolParser::getNotificationTypeFromRemoteNotification(text);
    if (kind == NOTIFICATION_NONE) {
        return false;
    }
    String path = Bx3ProtocolParser::getRemoteNodePathFromRemoteNotification(text);
    if (path.size() == 0) {
        return false;
    }
    if (!Bx3ProtocolParser::isPropertyNotification(text)) {
        return true;  // a node came or went: the mounted tree keeps no copy
    }
    String property = Bx3ProtocolParser::getPropertyName(text);
    if (property.size() == 0) {
        return false;
    }
    String value = Bx3ProtocolParser::getPropertyValue(text);
    bool readOnly = Bx3ProtocolParser::getPropertyReadOnly(text, true);
    return handler_->handleBx3PropertyNotification(kind, path, property, value, readOnly);
}
