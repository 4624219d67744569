/*
 * Lets an operator read and edit a board's identity record and switch its mode through the
 * properties and methods of a node. Each method opens a session of its own, exchanges its commands
 * in turn and drops the session on return. Reading turns the record into texts with show and puts
 * them in the properties. Writing fetches the record again, passes it through the same show to
 * find which properties differ, changes just those fields, sends the record and compares what the
 * board then holds. When the board answers but has no record, writing starts from a blank one.
 */
#include "fwp2/UidEditor.h"

#include "fwp2/Fwp2MessageHandlerManager.h"
#include "fwp2/MessageHandler.h"
#include "fwp2/Udptransceiver.h"
#include "fwp2/commands/GetMode.h"
#include "fwp2/commands/GetUid.h"
#include "fwp2/commands/SetMode.h"
#include "fwp2/commands/SetUid.h"
#include "identity/PbUid2.h"
#include "objecttree/ArgumentList.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <vector>

using PbFwp2Protocol::Linux::MessageHandler;
using PbFwp2Protocol::Linux::Response::PbResponseBase;
namespace Command = PbFwp2Protocol::Linux::Command;

namespace {

constexpr const char* kEditorLogTag = "FWP2";
// Reading, writing and the check after writing share this index, since the check must ask for the
// very record that was written.
constexpr unsigned kRecordIndex = 0;
constexpr std::size_t kMacSize = PbUid2::PbUid2::kMacAddressSize;
// A variant letter is its distance from "A".
constexpr int kVariantBase = 'A';
constexpr std::uint64_t kUpperPartNumber = 0xFFFFFFFF00000000ULL;

// No digit has the value -1, so a single call both tests a character and converts it.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Six groups of one or two hexadecimal digits, cut by ":", nothing else.
bool parseMac(const std::string& text, unsigned char (&mac)[kMacSize])
{
    std::size_t at = 0;
    // "0:1A:2b:3:4:5" gives the bytes 00 1A 2B 03 04 05. On a refusal mac may already be partly
    // filled, so callers must not use it then.
    for (std::size_t i = 0; i < kMacSize; ++i) {
        if (i > 0 && (at >= text.size() || text[at++] != ':')) {
            return false;
        }
        int value = 0;
        std::size_t digits = 0;
        // Two digits at most keep the value within 255, so the cast to a byte loses nothing. A
        // third digit is left for the next round, which wants a ":" there and fails.
        while (at < text.size() && digits < 2 && hexDigit(text[at]) >= 0) {
            value = value * 16 + hexDigit(text[at++]);
            ++digits;
        }
        if (digits == 0) {
            return false;
        }
        mac[i] = static_cast<unsigned char>(value);
    }
    // Text after the sixth group is refused: "0:1:2:3:4:5:6" leaves the position on the last ":".
    return at == text.size();
}

// Pairs of hexadecimal digits, at most the id's 16 bytes.
bool parseEolTestId(const std::string& text, std::vector<unsigned char>& id)
{
    // The even length makes the read of the second digit below stay inside the text. An empty text
    // passes and gives an empty id.
    if (text.size() % 2 != 0 || text.size() > 2 * UidEditor::kEolTestIdSize) {
        return false;
    }
    id.clear();
    for (std::size_t at = 0; at < text.size(); at += 2) {
        const int high = hexDigit(text[at]);
        const int low = hexDigit(text[at + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // "1f" is 1 * 16 + 15, the byte 31.
        id.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

// "V12_ABCD" gives major 1, minor 2 and the variants 0, 1, 2 and 3. The version is touched only
// after the whole text has matched, so a refused text leaves it as it was.
bool parseHwVersion(const std::string& text, PbUid2::PbHwVersion& version)
{
    // Static, so the expression is compiled on the first call only.
    static const std::regex form("^V(\\d)(\\d)_(\\w)(\\w)(\\w)(\\w)$",
                                 std::regex::ECMAScript | std::regex::icase);
    std::smatch parts;
    if (!std::regex_match(text, parts, form)) {
        return false;
    }
    auto digit = [&](std::size_t group) {
        return static_cast<unsigned char>(parts.str(group)[0] - '0');
    };
    auto variant = [&](std::size_t group) {
        return static_cast<unsigned char>(parts.str(group)[0] - kVariantBase);
    };
    version.setMajorVersion(digit(1));
    version.setMinorVersion(digit(2));
    version.setSmdVariant(variant(3));
    version.setThdVariant(variant(4));
    version.setProductVariant(variant(5));
    version.setModdingVariant(variant(6));
    return true;
}

// Shows the first MAC entry only, and an empty text when the record has none.
std::string macText(const PbUid2::PbUid2& record)
{
    const char* mac = record.getMacAddress(0);
    if (mac == nullptr) {
        return "";
    }
    const std::size_t size = record.getMacAddressSize(0);
    if (size >= kMacSize) {
        // Six pairs, five colons and the ending null make 18 characters, exactly 3 * 6.
        char text[3 * kMacSize];
        std::snprintf(text, sizeof text, "%02hhX:%02hhX:%02hhX:%02hhX:%02hhX:%02hhX", mac[0],
                      mac[1], mac[2], mac[3], mac[4], mac[5]);
        return text;
    }
    // A short entry shows the bytes it has.
    std::string text;
    // Such a text, "AA:BB:CC" for three bytes, is one parseMac would refuse. It does no harm while
    // unedited, because applyEdits compares a text before it parses it.
    for (std::size_t i = 0; i < size; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02hhX", mac[i]);
        text += (i == 0 ? "" : ":");
        text += pair;
    }
    return text;
}

std::string eolText(const PbUid2::PbUid2& record)
{
    if (!record.hasEolTestId()) {
        return "";
    }
    const unsigned char* id = record.getEolTestId();
    const std::size_t size = record.getEolTestIdSize();
    // eolDataToString reads a full id whatever the real size is, so a shorter one must take the
    // loop below or bytes past its end would be read.
    if (size >= UidEditor::kEolTestIdSize) {
        char text[UidEditor::kEolTestIdTextSize];
        UidEditor::eolDataToString(text, id);
        return text;
    }
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", id[i]);
        text += pair;
    }
    return text;
}

// Digits with an optional sign and blanks before them; 4 for anything
// else, so that garbage never becomes mode 0 (safe mode).
bool parseMode(const char* text, int& mode)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // An end still at the start means no digits were found, and a character left over refuses
    // texts like "2x". The int limits matter where long is wider: 4294967296 fits 64 bits but
    // could narrow to 0, the mode that garbage must not reach.
    if (end == text || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    mode = static_cast<int>(value);
    return true;
}

// Any content counts, even a result that reports a failure: it proves that the board was reached,
// while a failed exchange gives an empty reply.
bool answered(const PbResponseBase& reply)
{
    return reply.hasResult() || reply.hasResponse();
}

}  // namespace

UidEditor::UidEditor(const IpV4Address& address, const char* namespacePath)
    : UidEditor(address, namespacePath, Fwp2MessageHandlerManager::kReceiveTimeoutSeconds)
{}

// hasNamespace_ is kept beside the path because a std::string cannot hold a null pointer, and null
// is what tells the transport to stay in the caller's network.
UidEditor::UidEditor(const IpV4Address& address, const char* namespacePath,
                     long receiveTimeoutSeconds)
    : Bx3Node("FWP2"),
      address_(address),
      hasNamespace_(namespacePath != nullptr),
      namespacePath_(namespacePath != nullptr ? namespacePath : ""),
      receiveTimeoutSeconds_(receiveTimeoutSeconds),
      mode_("Mode", nullptr, kTextLength),
      partNumber_("PartNumber", 0),
      serialNumber_("SerialNumber", nullptr, kTextLength),
      hwVersion_("HwVersion", nullptr, kTextLength),
      deviceName_("DeviceName", nullptr, kTextLength),
      manufacturerName_("ManufacturerName", nullptr, kTextLength),
      macAddress_("MacAddress", nullptr, kTextLength),
      eolTestId_("EolTestId", nullptr, kTextLength),
      read_("read", this, &UidEditor::readUidMethodCallback, 0),
      writeUid_("writeUid", this, &UidEditor::writeUidMethodCallback, 0),
      setMode_("setMode", this, &UidEditor::setModeMethodCallback, 1)
{
    clearPropertiesTo(kPrompt);
    // No method here takes the mode from this text, so an edit of it would have no effect; the
    // mode is changed through setMode.
    mode_.setReadOnly(true);
    setMode_.setManual(kSetModeManual);
    addProperty(&mode_);
    addProperty(&partNumber_);
    for (PropertyText* property : identityTexts()) {
        addProperty(property);
    }
    addMethod(&read_);
    addMethod(&writeUid_);
    addMethod(&setMode_);
}

UidEditor::~UidEditor() = default;

// The identity texts that are registered, cleared and marked as unanswered alike. A text added
// here gets that treatment, but show, showRecord and applyEdits name each field and need their own
// lines for it.
std::array<PropertyText*, 6> UidEditor::identityTexts()
{
    return {&serialNumber_,     &hwVersion_,  &deviceName_,
            &manufacturerName_, &macAddress_, &eolTestId_};
}

// The shown properties are plain texts and numbers: they take any value.
void UidEditor::clearPropertiesTo(const char* text)
{
    (void)mode_.setValue(text);
    (void)partNumber_.setValue(0);
    for (PropertyText* property : identityTexts()) {
        (void)property->setValue(text);
    }
}

// The buffer needs two characters for each byte and one for the ending null, 33 for a 16-byte id.
// With either pointer null it is left untouched.
void UidEditor::eolDataToString(char* buffer, const unsigned char* id)
{
    if (buffer == nullptr || id == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < kEolTestIdSize; ++i) {
        // Each call writes two digits and a null; the next pair overwrites that null, and the last
        // one ends the text.
        std::snprintf(buffer + 2 * i, 3, "%02x", id[i]);
    }
}

std::unique_ptr<MessageHandler> UidEditor::openSession() const
{
    auto transport = std::make_unique<Udptransceiver>(
        address_, Fwp2MessageHandlerManager::kUpdaterPort,
        hasNamespace_ ? namespacePath_.c_str() : nullptr, receiveTimeoutSeconds_);
    // Tested before the handler is made, so that a missing socket is reported as an error and not
    // mistaken for a board that stays silent.
    if (!transport->hasSocket()) {
        return nullptr;
    }
    // After release the unique_ptr no longer deletes the transport; the handler receives the bare
    // pointer.
    return std::make_unique<MessageHandler>(transport.release());
}

// The result fills the properties after a read and is the yardstick for edits during a write. Both
// uses need the very same form, or untouched properties would count as edited.
UidEditor::Shown UidEditor::show(const PbUid2::PbUid2& record)
{
    Shown shown;
    shown.hasHwVersion = record.hasHwVersion();
    // The node shows the low 32 bits, as a signed number.
    shown.partNumber =
        static_cast<int>(static_cast<std::uint32_t>(record.getPartNumber() & 0xFFFFFFFFULL));
    shown.serialNumber = record.getSerialNumber();
    shown.hwVersion = record.getHwVersion().toSttring();
    shown.deviceName = record.getDeviceName();
    shown.manufacturerName = record.getManufacturerName();
    shown.macAddress = macText(record);
    shown.eolTestId = eolText(record);
    // As the properties hold them: a long text the node cut still counts
    // as unchanged, and the board keeps it whole.
    for (std::string* text : {&shown.serialNumber, &shown.hwVersion, &shown.deviceName,
                              &shown.manufacturerName, &shown.macAddress, &shown.eolTestId}) {
        if (text->size() > kTextLength) {
            text->resize(kTextLength);
        }
    }
    return shown;
}

// Plain properties, like those cleared above.
void UidEditor::showRecord(const Shown& shown)
{
    (void)partNumber_.setValue(shown.partNumber);
    (void)serialNumber_.setValue(shown.serialNumber.c_str());
    (void)hwVersion_.setValue(shown.hwVersion.c_str());
    (void)deviceName_.setValue(shown.deviceName.c_str());
    (void)manufacturerName_.setValue(shown.manufacturerName.c_str());
    (void)macAddress_.setValue(shown.macAddress.c_str());
    (void)eolTestId_.setValue(shown.eolTestId.c_str());
}

std::string UidEditor::textOf(PropertyText& property)
{
    // Zeroed, so the text is empty and terminated even if the property writes nothing. The extra
    // character holds the null after a text of full length.
    char text[kTextLength + 1] = {};
    (void)property.getValue(text, sizeof text);  // refused only for a buffer with no room
    return text;
}

// Only a missing session is returned as an error. A board that does not answer still gives BX3_OK,
// and the properties say so instead.
Bx3ErrorCodes_t UidEditor::readUidMethodCallback(ArgumentList*, char*, unsigned int)
{
    std::unique_ptr<MessageHandler> session = openSession();
    if (!session) {
        return BX3_INTERNAL_ERROR;
    }
    Command::GetMode getMode;
    // The two exchanges stand alone: without a mode in this reply the identity is still asked for.
    // hasMode must come before getMode, which would otherwise put an empty mode into the reply.
    const PbResponseBase mode = session->sendCommandSync(&getMode);
    // Plain properties, like those cleared above.
    (void)mode_.setValue(mode.hasMode() ? mode.getMode().getMode().toString<const char*>()
                                        : kNoMode);

    Command::GetUid getUid(kRecordIndex);
    const PbResponseBase uid = session->sendCommandSync(&getUid);
    if (uid.hasUid()) {
        showRecord(show(uid.getUid()));
    } else {
        (void)partNumber_.setValue(0);
        for (PropertyText* property : identityTexts()) {
            (void)property->setValue(kNoResponse);
        }
    }
    return BX3_OK;
}

// With a record from the board, a field is set only where the node's text differs from the shown
// one, so untouched fields keep values the texts cannot express. Without one, every field is taken
// from the node, apart from an empty test id. A refused text returns at once and leaves the record
// half edited, so the caller must drop it.
Bx3ErrorCodes_t UidEditor::applyEdits(PbUid2::PbUid2& record, const Shown& shown, bool fromBoard)
{
    const int partNumber = partNumber_.getValue();
    // A board's 0x100000005 shows as 5, and an edit to 7 writes 0x100000007. The cast to 32
    // unsigned bits keeps a negative number from spreading its sign into the upper half.
    if (!fromBoard || partNumber != shown.partNumber) {
        // The node holds the low half; the board's upper half stays.
        record.setPartNumber((record.getPartNumber() & kUpperPartNumber) |
                             static_cast<std::uint32_t>(partNumber));
    }
    const std::string serialNumber = textOf(serialNumber_);
    if (!fromBoard || serialNumber != shown.serialNumber) {
        record.setSerialNumber(serialNumber.c_str());
    }
    // The board's own version stays while the node shows it, also one the
    // text form cannot give back (a major of 10 reads "V102_AAAA").
    const std::string hwVersion = textOf(hwVersion_);
    // If the board's record has no version, the shown text stands for nothing stored, so the
    // node's text must parse even when it equals the shown one.
    if (!fromBoard || !shown.hasHwVersion || hwVersion != shown.hwVersion) {
        PbUid2::PbHwVersion version;
        if (!parseHwVersion(hwVersion, version)) {
            return BX3_INVALID_VALUE;
        }
        record.setHwVersion(&version);
    }
    const std::string deviceName = textOf(deviceName_);
    if (!fromBoard || deviceName != shown.deviceName) {
        record.setDeviceName(deviceName.c_str());
    }
    const std::string manufacturerName = textOf(manufacturerName_);
    if (!fromBoard || manufacturerName != shown.manufacturerName) {
        record.setManufacturerName(manufacturerName.c_str());
    }
    const std::string macAddress = textOf(macAddress_);
    if (!fromBoard || macAddress != shown.macAddress) {
        unsigned char mac[kMacSize];
        if (!parseMac(macAddress, mac)) {
            return BX3_INVALID_VALUE;
        }
        // Only entry 0 is set, the one macText shows.
        record.setMacAddress(0, reinterpret_cast<const char*>(mac));
    }
    const std::string eolTestId = textOf(eolTestId_);
    // For a blank record an empty text means no id, and the field is not set. For a board's record
    // an emptied text is an edit like any other and sets an id of no bytes.
    if (fromBoard ? eolTestId != shown.eolTestId : !eolTestId.empty()) {
        std::vector<unsigned char> id;
        if (!parseEolTestId(eolTestId, id)) {
            return BX3_INVALID_VALUE;
        }
        record.setEolTestId(id.data(), id.size());
    }
    return BX3_OK;
}

Bx3ErrorCodes_t UidEditor::writeUidMethodCallback(ArgumentList*, char*, unsigned int)
{
    std::unique_ptr<MessageHandler> session = openSession();
    if (!session) {
        return BX3_INTERNAL_ERROR;
    }
    // The board's record is the base, so what the node does not show
    // (add-on boards, further MAC entries) is written back unchanged.
    Command::GetUid getUid(kRecordIndex);
    const PbResponseBase current = session->sendCommandSync(&getUid);
    // Silence must stop the write: a blank base would replace a record that the board may well
    // hold. An answer without a record goes on.
    if (!answered(current)) {
        CpuLog::getLog()->log(Log::Warning, kEditorLogTag, 0,
                              "No identity record from %s: nothing written",
                              address_.getAsString().c_str());
        return BX3_INTERNAL_ERROR;
    }
    PbUid2::PbUid2 record;
    const bool fromBoard = current.hasUid();
    if (fromBoard) {
        record = current.getUid();
    }
    // The comparison is with the record fetched just now, not with the one last shown. A field
    // that changed on the board since then counts as edited and gets the node's value.
    const Shown shown = show(record);
    const Bx3ErrorCodes_t edited = applyEdits(record, shown, fromBoard);
    // Nothing has been sent to change the board yet, so a refused text leaves its record as it
    // was.
    if (edited != BX3_OK) {
        return edited;
    }
    Command::SetUid setUid(record, kRecordIndex);
    const PbResponseBase written = session->sendCommandSync(&setUid);
    // Without a reply saying success the record may not be there.
    if (written.getResult().hasError()) {
        CpuLog::getLog()->log(Log::Warning, kEditorLogTag, 0,
                              "The identity record of %s was not confirmed",
                              address_.getAsString().c_str());
        return BX3_INTERNAL_ERROR;
    }
    // A board may say success and keep another record (one without a
    // field): what it holds is read back, as the manufacturing step does,
    // so the operator is never told it took what it did not.
    Command::GetUid check(kRecordIndex);
    const PbResponseBase stored = session->sendCommandSync(&check);
    // A reply without a record fails on the first test, before getUid could put an empty one in
    // its place.
    if (!stored.hasUid() || !(stored.getUid() == record)) {
        CpuLog::getLog()->log(Log::Warning, kEditorLogTag, 0,
                              "The identity record of %s reads back otherwise than written",
                              address_.getAsString().c_str());
        return BX3_INTERNAL_ERROR;
    }
    // The properties keep what was typed: a MAC entered in lower case appears in capitals only
    // after the next read.
    return BX3_OK;
}

Bx3ErrorCodes_t UidEditor::setModeMethodCallback(ArgumentList* arguments, char*, unsigned int)
{
    int mode = 0;
    // A missing list or argument becomes null, which parseMode refuses like any other bad text.
    const char* text = arguments != nullptr && arguments->getElementCount() > 0
                           ? arguments->getElement(0)
                           : nullptr;
    // Checked before the session is opened, so a bad argument reaches neither the board nor the
    // properties. It also makes the cast to the enum below valid.
    if (!parseMode(text, mode) || !Brennix::Fwp2Protocol::Mode_IsValid(mode)) {
        return BX3_INVALID_VALUE;
    }
    std::unique_ptr<MessageHandler> session = openSession();
    if (!session) {
        return BX3_INTERNAL_ERROR;
    }
    // No stale identity stays on show after the board changes mode.
    clearPropertiesTo(kPrompt);
    Command::SetMode setMode(static_cast<Brennix::Fwp2Protocol::Mode>(mode));
    // The reply is not looked at, so BX3_OK does not say that the board changed its mode; a later
    // read shows the mode it reports.
    session->sendCommandSync(&setMode);
    return BX3_OK;
}
