/*
 * Keeps the emulated image of each input port and sends it as hexadecimal text to the board that
 * carries the port; in the other direction it decodes sink EDIDs from text and gives them to the
 * EDID management. store() does its work in two stages: it copies the image and makes the texts
 * under the lock, then finds the board and sends without it. storeDynamicEdid() builds and checks
 * a whole image in a local buffer before anything is passed on.
 */
#include "edid/EdidHandler.h"

#include "boards/Board.h"
#include "boards/BoardManager.h"
#include "boards/MountedDevice.h"
#include "edid/DisplayIdStructure.h"
#include "edid/Edid.h"
#include "edid/EdidManagement.h"
#include "objecttree/PropertyBinary.h"
#include "routing/RoomConfig.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"

#include <array>
#include <cctype>
#include <cstring>

namespace {

constexpr unsigned int kLocal0Facility = 128;
constexpr unsigned kDisplayIdBlock = 2 * Edid::kBlockSize;

std::string hexText(const unsigned char* data, unsigned length)
{
    std::string text(2 * static_cast<size_t>(length), '0');
    for (unsigned i = 0; i < length; ++i) {
        PropertyBinary::dataToHex(data[i], &text[2 * static_cast<size_t>(i)]);
    }
    return text;
}

// Exactly 2 x length hexadecimal digits into bytes.
bool decodeHex(const char* text, unsigned char* bytes, unsigned length)
{
    // The length is tested before decoding, so a text of the wrong length writes nothing. A bad
    // digit further on leaves the bytes before it written, so the caller must drop the buffer on
    // false.
    if (text == nullptr || std::strlen(text) != 2 * static_cast<size_t>(length)) {
        return false;
    }
    for (unsigned i = 0; i < length; ++i) {
        const char* pair = text + 2 * static_cast<size_t>(i);
        // isxdigit needs a value in the range of unsigned char; a plain negative char would be
        // undefined behaviour.
        if (std::isxdigit(static_cast<unsigned char>(pair[0])) == 0 ||
            std::isxdigit(static_cast<unsigned char>(pair[1])) == 0 ||
            PropertyBinary::hexToData(pair, &bytes[i]) != 0) {
            return false;
        }
    }
    return true;
}

bool isAllZero(const unsigned char* data, unsigned length)
{
    for (unsigned i = 0; i < length; ++i) {
        if (data[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

EdidHandler::EdidHandler(BoardManager* manager)
    : manager_(manager),
      log_(LogPool::getInstance()->getLog("EdidHandler", kLocal0Facility)),
      images_(kPortCount)
{}

EdidHandler::~EdidHandler() = default;

Board* EdidHandler::findInputBoard(unsigned portIndex) const
{
    if (manager_ == nullptr) {
        return nullptr;
    }
    // Slots count from 1: port 5 gives 5 / 4 + 1 = 2, the board in slot 2.
    const unsigned slot = portIndex / kPortsPerBoard + 1U;
    for (const auto& board : manager_->getBoards()) {
        if (board->getBoardType() == BoardType::IB && board->getSlotNumber() == slot) {
            return board.get();
        }
    }
    return nullptr;
}

ErrorCode EdidHandler::store(unsigned portIndex, const Edid* edid)
{
    if (portIndex >= kPortCount) {
        return ErrorCode(1);
    }
    std::string data;
    std::string displayId;
    {
        // The guard ends with this block, so a slow board cannot hold up readers of the kept
        // images.
        LockGuard guard(mutex_);
        images_.store(portIndex, edid).ignoreErrorCheck();  // a copy in memory: never fails
        // The texts come from the kept copy and not from the argument, so the board is sent what
        // this object holds for the port.
        const Edid* kept = images_.getEdid(portIndex);
        data = hexText(kept->getData(), kEdidTextLength / 2);
        // The + 1 skips the block's tag byte, as the text carries only the section. Without a
        // section the text stays empty.
        if (kept->hasDisplayIdIgnoreExtensionCount()) {
            displayId = hexText(kept->getDisplayIdDataIgnoreExtensionCountConst() + 1,
                                kDisplayIdTextLength / 2);
        }
    }
    // Looked up after the image is kept, so code 2 means not sent, not lost.
    Board* board = findInputBoard(portIndex);
    if (board == nullptr) {
        return ErrorCode(2);
    }
    const BoardStateMachine::State state = board->getCurrentState();
    if (state != BoardStateMachine::State::Initializing &&
        state != BoardStateMachine::State::Operational) {
        return ErrorCode::ok;  // pushed by the board's initialisation
    }
    // Paths count from 1 on each board: port 5 is 5 % 4 + 1 = 2, so /EDID/E/E2.
    const std::string path = "/EDID/E/E" + std::to_string(portIndex % kPortsPerBoard + 1U);
    log_->log(Log::Debug, "EdidHandler", 0,
              "Set emulated edid with index [%u] on board [%s] with path [%s]", portIndex,
              board->getId(), path.c_str());
    // Not waited for: what the board refuses reaches the log. A board that
    // is reached again gets every port's EDID at its initialisation.
    Log* log = log_;
    const std::string boardName = board->getId();
    // Makes one callback for each command. It may run after store() has returned, so it captures
    // copies of the names and the log pointer, never a reference to a local or this.
    auto logRefusal = [log, boardName, path](bool set) {
        return [log, boardName, path, set](MountedDevice::BoardCommandBase* command) {
            Bx3ErrorCodes_t code = command->getErrorCode();
            String method;
            String result;
            // The response is parsed only if the command itself got through; SET and CALL answers
            // have different forms, hence the flag.
            if (code == BX3_OK) {
                code = set ? MountedDevice::bx3ResponseParser.processSetCommand(
                                 command->getResponse(), nullptr, 0)
                           : MountedDevice::bx3ResponseParser.processCallCommand(
                                 command->getResponse(), method, result);
            }
            if (code != BX3_OK) {
                log->log(Log::Error, "EdidHandler", static_cast<unsigned int>(code),
                         "Board [%s] did not take the emulated EDID of [%s]: %s", boardName.c_str(),
                         path.c_str(), getErrorCodeString(code));
            }
        };
    };
    board->sendCallbackCommand(SET_PROPERTY, path, String("Data"), String(data.c_str()),
                               logRefusal(true));
    // Sent even when the text is empty, so that the board also hears of an image without a
    // DisplayID section.
    board->sendCallbackCommand(CALL_METHOD, path, String("setDisplayId"), String(displayId.c_str()),
                               logRefusal(false));
    return ErrorCode::ok;
}

void EdidHandler::getEmulatedEdid(unsigned int portIndex, char* out)
{
    log_->log(Log::Debug, "EdidHandler", 0, "Get emulated edid with index [%u]", portIndex);
    // A refused call leaves out untouched.
    if (out == nullptr || portIndex >= kPortCount) {
        return;
    }
    LockGuard guard(mutex_);
    const std::string text = hexText(images_.getEdidData(portIndex), Edid::kSize);
    // out must hold 2 * Edid::kSize digits and the zero, which the + 1 copies.
    std::memcpy(out, text.c_str(), text.size() + 1);
}

void EdidHandler::storeDynamicEdid(unsigned int dynamicIndex, const char* edidText,
                                   const char* displayIdText)
{
    log_->log(Log::Debug, "EdidHandler", 0,
              "Store dynamic edid for edid storage index [%u] --> EDID/D/D%u", dynamicIndex,
              dynamicIndex + 1U);
    // Starts as zeros, so a DisplayID section that is not given later reads as all zero and is
    // skipped.
    std::array<unsigned char, Edid::kSize> image{};
    // A view on the buffer: what is decoded into image below is what edid checks and passes on.
    Edid edid(image.data());
    const bool noDisplayId = displayIdText == nullptr || displayIdText[0] == '\0';
    // 512 digits fill bytes 0 to 255; the 252 of the section fill bytes 257 to 382, after the tag
    // at 256.
    const bool edidRead = decodeHex(edidText, image.data(), kEdidTextLength / 2);
    const bool displayIdRead =
        noDisplayId ||
        decodeHex(displayIdText, image.data() + kDisplayIdBlock + 1, kDisplayIdTextLength / 2);
    // All zeros is a sink that went away; anything else must be an image.
    const bool cleared = edidRead && isAllZero(image.data(), kEdidTextLength / 2);
    bool valid = edidRead && displayIdRead && (cleared || edid.isHeaderAndChecksumValid());
    // The text holds only the section, so the tag and the block checksum are put around it before
    // the complete block is checked.
    if (valid && !isAllZero(image.data() + kDisplayIdBlock + 1, kDisplayIdTextLength / 2)) {
        image[kDisplayIdBlock] = DisplayIdStructure::kTag;
        image[Edid::kSize - 1] = 0x90;  // right for any section whose own checksum is
        valid = DisplayIdStructure(image.data() + kDisplayIdBlock).isValid();
    }
    if (!valid) {
        log_->log(Log::Warning, "EdidHandler", 0, "Dynamic edid for D%u refused: not an EDID image",
                  dynamicIndex + 1U);
        return;
    }
    EdidManagement* management = RoomConfig::getEdidManagement();
    if (management == nullptr) {
        return;
    }
    // mutex_ is not held here. The management takes its own lock, and its write can lead back into
    // store() for ports that emulate this slot if this object is its assigned writer.
    const ErrorCode stored = management->storeDynamicEdid(dynamicIndex, &edid);
    // D keeps the sink's previous image: said, as the board is not waiting.
    if (stored.hasError()) {
        log_->log(Log::Error, "EdidHandler", stored.getValue(), "Dynamic edid for D%u not stored",
                  dynamicIndex + 1U);
    }
}
