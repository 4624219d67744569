#pragma once

#include "protocol/CommandBufferInterface.h"
#include "runtime/String.h"

#include <map>

class Bx3ResponseHandlerInterface;

// Cuts the bytes a board sends into signed answer blocks and change
// notifications. An answer is "{" and four hex digits, CR LF, its lines
// (each ending CR LF) and "}" CR LF; a long one may come as several blocks
// of one signature, each but the last closed by "|}". A notification may
// arrive between the lines of a block and is delivered on its own.
//
// A board's bytes are untrusted: a line, a block and the text of continued
// answers are bounded, and what breaks the rules is dropped without trace,
// an abandoned block included. Driven by the link reader thread only; no
// lock.
class Bx3ResponseBuffer : public CommandBufferInterface
{
public:
    // The longest line kept; a longer one is dropped when its LF comes.
    static constexpr unsigned int kMaxLineLength = 64 * 1024;
    // The longest answer (all its blocks) kept; a longer one is dropped.
    static constexpr unsigned int kMaxAnswerLength = 1024 * 1024;
    // Answers continued at once; a further one is dropped.
    static constexpr unsigned int kMaxContinuations = 16;

    explicit Bx3ResponseBuffer(Bx3ResponseHandlerInterface* handler);
    ~Bx3ResponseBuffer() override;

    // One received chunk; it may end inside a line. A line holding a NUL
    // is dropped like one without CR LF.
    using CommandBufferInterface::processRawData;
    void processRawData(const char* data, unsigned int size) override;

    bool isInBlock() const { return inBlock_; }
    unsigned short getCurrentSignature() const { return currentSignature_; }
    const String& getBlockText() const { return blockText_; }
    unsigned int getContinuationCount() const
    {
        return static_cast<unsigned int>(continuations_.size());
    }

private:
    void handleLine(const char* line, unsigned int length);
    void handleOpener(const char* line, unsigned int length);
    void handleBlockLine(const char* line, unsigned int length);
    bool handleNotification(const char* line, unsigned int length);
    // Appends to the answer; false (and the block abandoned) past the bound.
    [[nodiscard]] bool appendToBlock(const char* text, unsigned int length);
    void abandonBlock();

    Bx3ResponseHandlerInterface* handler_;  // not owned
    String blockText_;
    unsigned short currentSignature_ = 0;
    bool inBlock_ = false;
    // The line being assembled outgrew kMaxLineLength.
    bool lineTooLong_ = false;
    std::map<unsigned short, String> continuations_;
};
