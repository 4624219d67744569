/*
 * Builds the object tree node of one board. The constructor creates the properties, the reset
 * method and a hidden debug child and keeps shared pointers to them, so the setters write straight
 * to a property without a lookup by name. The part number and the package version have no other
 * storage here: their getters read the property text back. A reset call travels the other way, to
 * the board, which is held by reference and so must stay alive while the node can be used.
 */
#include "boards/BoardNode.h"

#include "boards/Board.h"
#include "boards/BoardDebugNode.h"
#include "objecttree/PropertyIpV4.h"
#include "objecttree/PropertyText.h"

namespace {
// Four flags in port order: with ports 1 and 4 valid the text is "1;0;0;1;".
constexpr const char* kVideoValidityManual = "4* ({\"1\" | \"0\"} \";\")";
constexpr const char* kAudioValidityManual = "16* ({\"1\" | \"0\"} \";\")";
}  // namespace

BoardNode::BoardNode(const char* name, Board& board) : Bx3Node(name), board_(board)
{
    status_ = addText("Status", "Unknown", true, "[<status>] The status of the board.");
    ipAddress_ = std::make_shared<PropertyIpV4>("IpAddress");
    ipAddress_->setReadOnly(true);
    // The address is copied once, here; no setter of this class renews it later.
    ipAddress_->setAddress(board.getIpV4Address());
    ipAddress_->setManual("[<ip_address>] IP address of the board.");
    addProperty(ipAddress_);
    productName_ = addText("ProductName", "", true, "The name of the board.");
    serialNumber_ = addText("SerialNumber", "", true, "The serial number of the board.");
    partNumber_ = addText("PartNumber", "", true, "The part number of the board.");
    packageVersion_ = addText("PackageVersion", "", true, "The package version of the board.");
    videoInput_ = addText("VideoInput", "", true, kVideoValidityManual);
    videoOutput_ = addText("VideoOutput", "", true, kVideoValidityManual);
    audioInput_ = addText("AudioInput", "", false, kAudioValidityManual);
    audioOutput_ = addText("AudioOutput", "", false, kAudioValidityManual);

    reset_ = std::make_shared<ObjectMethod<BoardNode>>("reset", this, &BoardNode::reset, 0);
    reset_->setManual("Resetting the board.");
    addMethod(reset_);

    debug_ = std::make_shared<BoardDebugNode>(board);
    debug_->setHidden(true);
    addChildNode(debug_);
}

BoardNode::~BoardNode() = default;

std::shared_ptr<PropertyText> BoardNode::addText(const char* name, const char* initial,
                                                 bool readOnly, const char* manual)
{
    // The tree and the returned pointer share one object, so what a setter writes is what a reader
    // of the tree gets.
    auto property = std::make_shared<PropertyText>(name, initial, kTextLength);
    property->setReadOnly(readOnly);
    property->setManual(manual);
    addProperty(property);
    return property;
}

// The board's texts are plain text properties: a text is always taken, cut
// to the property's length.
void BoardNode::updateStatus(const char* status)
{
    (void)status_->setValue(status);
}

void BoardNode::setProductName(const char* text)
{
    (void)productName_->setValue(text);
}

void BoardNode::setSerialNumber(const char* text)
{
    (void)serialNumber_->setValue(text);
}

void BoardNode::setPartNumber(const char* text)
{
    (void)partNumber_->setValue(text);
}

void BoardNode::getPartNumber(char* buffer, unsigned int length)
{
    // Refused only for a buffer with no room, which has nothing to fill.
    (void)partNumber_->getValue(buffer, length);
}

void BoardNode::setPackageVersion(const ZarnVersion& version)
{
    (void)packageVersion_->setValue(version.getVersionAsFormattedString().c_str());
}

ZarnVersion BoardNode::getPackageVersion()
{
    // One byte beyond kVersionTextLength holds the terminator. The property is created with a
    // length of 64, so its text fits well within the 128.
    char text[kVersionTextLength + 1] = {};
    (void)packageVersion_->getValue(text, sizeof(text));  // a buffer of ours: never refused
    return ZarnVersion(std::string(text));
}

void BoardNode::setVideoInput(const char* text)
{
    (void)videoInput_->setValue(text);
}

void BoardNode::setVideoOutput(const char* text)
{
    (void)videoOutput_->setValue(text);
}

void BoardNode::setAudioInput(const char* text)
{
    (void)audioInput_->setValue(text);
}

void BoardNode::setAudioOutput(const char* text)
{
    (void)audioOutput_->setValue(text);
}

void BoardNode::clearProperties()
{
    // Plain pointers are enough, since the members keep the properties alive through the loop.
    // Afterwards getPackageVersion parses an empty text until a version is set again.
    for (PropertyText* property :
         {productName_.get(), serialNumber_.get(), partNumber_.get(), packageVersion_.get(),
          videoInput_.get(), videoOutput_.get(), audioInput_.get(), audioOutput_.get()}) {
        (void)property->setValue("");
    }
}

Bx3ErrorCodes_t BoardNode::reset(ArgumentList*, char*, unsigned int)
{
    board_.askForReset();
    return BX3_OK;
}
