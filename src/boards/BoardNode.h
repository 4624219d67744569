#pragma once

#include "boards/ZarnVersion.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"

#include <memory>

class ArgumentList;
class Board;
class BoardDebugNode;
class PropertyIpV4;
class PropertyText;

// /SYS/<board>: the slot's status, the board's address, identity and port
// validity, and the reset method. The board fills the texts; Status follows
// its state machine from the first state change on ("Unknown" before).
// AudioInput and AudioOutput take a controller's SET like any text.
class BoardNode : public Bx3Node
{
public:
    static constexpr unsigned int kTextLength = 64;
    // getPackageVersion reads at most this much of the text.
    static constexpr unsigned int kVersionTextLength = 128;

    BoardNode(const char* name, Board& board);
    ~BoardNode() override;

    void updateStatus(const char* status);
    void setProductName(const char* text);
    void setSerialNumber(const char* text);
    void setPartNumber(const char* text);
    void getPartNumber(char* buffer, unsigned int length);
    void setPackageVersion(const ZarnVersion& version);
    ZarnVersion getPackageVersion();
    // "1" valid, "0" not, each followed by ";", in port order.
    void setVideoInput(const char* text);
    void setVideoOutput(const char* text);
    void setAudioInput(const char* text);
    void setAudioOutput(const char* text);
    // Everything the board reported goes; Status and IpAddress stay.
    void clearProperties();

    Board& getBoard() const { return board_; }
    std::shared_ptr<BoardDebugNode> getDebugNode() const { return debug_; }

private:
    std::shared_ptr<PropertyText> addText(const char* name, const char* initial, bool readOnly,
                                          const char* manual);
    // Raises the board's reset event; success whether or not its state took it.
    [[nodiscard]] Bx3ErrorCodes_t reset(ArgumentList* arguments, char* result, unsigned int size);

    Board& board_;
    std::shared_ptr<PropertyText> status_;
    std::shared_ptr<PropertyIpV4> ipAddress_;
    std::shared_ptr<PropertyText> productName_;
    std::shared_ptr<PropertyText> serialNumber_;
    std::shared_ptr<PropertyText> partNumber_;
    std::shared_ptr<PropertyText> packageVersion_;
    std::shared_ptr<PropertyText> videoInput_;
    std::shared_ptr<PropertyText> videoOutput_;
    std::shared_ptr<PropertyText> audioInput_;
    std::shared_ptr<PropertyText> audioOutput_;
    std::shared_ptr<ObjectMethod<BoardNode>> reset_;
    std::shared_ptr<BoardDebugNode> debug_;
};
