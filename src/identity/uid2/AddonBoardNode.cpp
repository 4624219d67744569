/*
 * Turns one add-on board into a node of text properties, once, at construction. Each part goes
 * from the board into a value object, which formats it into a shared buffer for the property. The
 * board is not kept, so later changes to it do not show here.
 */
#include "identity/uid2/AddonBoardNode.h"

#include "identity/uid2/AddonBoardInterface.h"
#include "identity/uid2/HardwareVersion.h"
#include "identity/uid2/IdentityProperties.h"
#include "identity/uid2/PartNumber.h"
#include "identity/uid2/SerialNumber.h"

namespace Uid2 {

AddonBoardNode::AddonBoardNode(const char* name, const AddonBoardInterface& board,
                               const char* displayName)
    : Bx3Node(name)
{
    // The entry was loaded already: a part its value object refuses shows as zero.
    char text[kIdentityTextLength + 1];
    PartNumber part;
    board.getPartNumber(&part).ignoreErrorCheck();
    part.getAsString(text, sizeof(text));
    addIdentityText(*this, "PartNumber", "[text] Product part number", text);
    SerialNumber serial;
    board.getSerialNumber(&serial).ignoreErrorCheck();
    serial.getAsString(text, sizeof(text));
    addIdentityText(*this, "SerialNumber", "[text] Product serial number", text);
    HardwareVersion hardware;
    // AddonBoardListItem hands the version over piece by piece, so a refusal midway leaves the
    // earlier pieces set and the text partly filled.
    board.getHardwareVersion(&hardware).ignoreErrorCheck();
    hardware.getAsString(text, sizeof(text));
    addIdentityText(*this, "HwVersion", "[<hw_version>] Addon board hardware version", text);
    addIdentityText(*this, "Name", "[text] Addon board name", displayName);
}

AddonBoardNode::~AddonBoardNode() = default;

}  // namespace Uid2
