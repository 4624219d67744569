/*
 * Translates lane and chip operations into register accesses on a paged chip. A typical operation
 * checks its arguments, has selectPage bring up the right page, then reads or writes through
 * access_ and logs a failure. page_ and pageKnown_ remember the chip's page between calls to save
 * page writes, and swing_ keeps each transmitter's level while it is off. forcePage(0) has to come
 * before initM21148Driver, which selects no page itself.
 */
#include "routing/M21148Driver.h"

#include "routing/M21148RegisterAccessInterface.h"
#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

#include <cstring>
#include <functional>

namespace {
// The highest address a byte can hold; DebugProtocol__Write relies on that to tell whether a block
// reaches it.
constexpr unsigned char kPageRegister = 0xFF;
constexpr unsigned char kMainPage = 0;
// On the configuration, receiver, equalisation and buffer pages the lane number itself is the
// register address, the output lane in the case of the two configurations.
constexpr unsigned char kConfig1Page = 3;
constexpr unsigned char kConfig2Page = 5;
constexpr unsigned char kReceiverPage = 8;
constexpr unsigned char kEqualisationPage = 12;
constexpr unsigned char kBufferPage = 14;
constexpr unsigned char kTemperaturePage = 0x21;

constexpr unsigned char kChipCodeRegister = 0x01;
constexpr unsigned char kGeneralConfig = 0x03;
constexpr unsigned char kStrobe = 0x04;
constexpr unsigned char kSquelchConfig = 0x05;
constexpr unsigned char kLosConfig = 0x08;
constexpr unsigned char kInputBufferConfig = 0x09;
constexpr unsigned char kOutputBufferConfig = 0x0B;
constexpr unsigned char kRedundancy = 0x0F;
constexpr unsigned char kTemperatureMonitoring = 0x10;
constexpr unsigned char kLosRegisters = 0x50;
// Six registers of eight bits cover the 48 receive lanes.
constexpr unsigned int kLosRegisterCount = 6;
constexpr unsigned char kTemperatureWord = 0x01;

constexpr unsigned char kStandbyBit = 0x01;
constexpr unsigned char kTemperatureStrobe = 0x01;
// Swing and de-emphasis share a lane's buffer register. The two masks do not overlap, so changing
// one setting keeps the other.
constexpr unsigned char kSwingMask = 0x70;
constexpr unsigned char kDeemphasisMask = 0x07;
constexpr unsigned char kDefaultSwing = 3;

// One step of the start-up sequence: a read-modify-write on page 0.
struct InitStep
{
    unsigned char address;
    unsigned char mask;
    // modifyBits drops bits outside the mask, so a new step needs each bit it sets in the mask as
    // well.
    unsigned char value;
    const char* failure;
};
// Run from top to bottom. The first step replaces bits 7-3 and keeps bits 2-0, so an old value of
// 0x07 becomes 0x9F.
const InitStep kInitSteps[] = {
    {kGeneralConfig, 0xF8, 0x98, "M21148: Cannot modify general config register"},
    {kSquelchConfig, 0xC0, 0x00, "M21148: Cannot modify squelch config register"},
    {kLosConfig, 0xC0, 0x00, "M21148: Cannot modify LOS config register"},
    {kInputBufferConfig, 0xC0, 0x00, "M21148: Cannot modify input buffer config register"},
    {kTemperatureMonitoring, 0xC2, 0x82, "M21148: Cannot modify temperature monitoring register"},
    {kOutputBufferConfig, 0x80, 0x00, "M21148: Cannot modify output buffer config register"},
};
}  // namespace

const unsigned char M21148Driver::equLvl[kLevelCount] = {
    0x00, 0x20, 0x11, 0x21, 0x31, 0xA1, 0x29, 0x33, 0x37, 0x45, 0x59, 0x5E, 0x6E, 0x7F, 0xFA, 0xFF};

M21148Driver::M21148Driver(M21148RegisterAccessInterface* access, Log* log)
    : access_(access), log_(log != nullptr ? log : CpuLog::getLog())
{
    // Gives a transmitter enabled before any setOutputSwing call level 3 instead of 0, which would
    // leave it off. memset fits because each entry is one byte.
    std::memset(swing_, kDefaultSwing, sizeof(swing_));
}

// Wraps a register access so that its result is logged and returned in one expression. The message
// goes through "%s", so a percent sign in it is not taken as a format.
ErrorCode M21148Driver::logged(ErrorCode result, unsigned int code, const char* message)
{
    if (result.hasError()) {
        log_->log(Log::Error, "HW", code, "%s", message);
    }
    return result;
}

ErrorCode M21148Driver::writePage(unsigned char page)
{
    ErrorCode result = access_->writeByte(kPageRegister, page);
    // Stored even when the write failed; pageKnown_ then keeps selectPage from trusting it.
    page_ = page;
    pageKnown_ = !result.hasError();
    if (!pageKnown_) {
        log_->log(Log::Error, "HW", page, "M21148: Cannot select page");
    }
    return result;
}

// Consecutive calls on one page cost a single page write: programming several lanes of
// configuration #1 selects page 3 once. The caller's lock must also cover the access that follows,
// or another thread could change the page in between.
ErrorCode M21148Driver::selectPage(unsigned char page)
{
    if (pageKnown_ && page == page_) {
        return ErrorCode::ok;
    }
    return writePage(page);
}

// Writes even when the remembered page matches. A new driver presumes page 0, so selectPage(0)
// would send nothing to a chip that is really on another page.
ErrorCode M21148Driver::forcePage(unsigned char page)
{
    return writePage(page);
}

ErrorCode M21148Driver::initM21148Driver()
{
    unsigned char code = 0;
    ErrorCode result = logged(access_->readByte(kChipCodeRegister, &code), 1,
                              "M21148: Cannot read chip code register");
    if (result.hasError()) {
        return result;
    }
    // A different code is only logged; the sequence continues and can still succeed.
    if (code != kChipCode) {
        log_->log(Log::Error, "HW", 1, "M21148: invalid M21148 chip code");
    }
    // The first failing step ends the sequence, and the steps before it stay applied. The register
    // address serves as log code.
    for (const InitStep& step : kInitSteps) {
        result = logged(access_->modifyBits(step.address, step.mask, step.value), step.address,
                        step.failure);
        if (result.hasError()) {
            return result;
        }
    }
    // 0x10: redundancy off.
    return logged(access_->writeByte(kRedundancy, 0x10), kRedundancy,
                  "M21148: Cannot disable HW redundancy");
}

ErrorCode M21148Driver::setStandby()
{
    ErrorCode result = selectPage(kMainPage);
    if (result.hasError()) {
        return result;
    }
    return access_->modifyBits(kGeneralConfig, kStandbyBit, kStandbyBit);
}

// Mask 0xF9 covers bits 7-3 and the standby bit, so bits 2-1 survive: 0x9F becomes 0x9E.
ErrorCode M21148Driver::setWakeUp()
{
    ErrorCode result = selectPage(kMainPage);
    if (result.hasError()) {
        return result;
    }
    // Clears standby and rewrites bits 7-3 as the start-up does.
    return access_->modifyBits(kGeneralConfig, 0xF9, 0x98);
}

// Strobes on page 0 and reads the result on page 0x21, where the chip then stays; the next
// operation selects its own page again.
ErrorCode M21148Driver::readTemperature(unsigned short* word)
{
    ErrorCode result = selectPage(kMainPage);
    if (result.hasError()) {
        return result;
    }
    // A rising edge of the strobe starts a measurement.
    result = access_->modifyBits(kTemperatureMonitoring, kTemperatureStrobe, 0);
    // The strobe bit stays set after each measurement, so without the clearing above this write
    // would produce no edge. It is skipped when the clearing failed.
    if (!result.hasError()) {
        result =
            access_->modifyBits(kTemperatureMonitoring, kTemperatureStrobe, kTemperatureStrobe);
    }
    if (logged(result, kTemperatureMonitoring, "M21148: Cannot modify temperature strobe register")
            .hasError()) {
        return result;
    }
    result = selectPage(kTemperaturePage);
    if (result.hasError()) {
        return result;
    }
    // The high byte comes first: 0x12 and 0x34 give 0x1234.
    unsigned char bytes[2] = {};
    result = logged(access_->readBytes(kTemperatureWord, bytes, 2), 1,
                    "M21148: Cannot read temperature monitoring registers");
    if (!result.hasError()) {
        *word = static_cast<unsigned short>((bytes[0] << 8) | bytes[1]);
    }
    return result;
}

ErrorCode M21148Driver::getLos(unsigned long long* los)
{
    ErrorCode result = selectPage(kMainPage);
    if (result.hasError()) {
        return result;
    }
    unsigned char bytes[kLosRegisterCount] = {};
    result = logged(access_->readBytes(kLosRegisters, bytes, kLosRegisterCount), kLosRegisters,
                    "M21148: Cannot read LOS registers");
    if (!result.hasError()) {
        unsigned long long word = 0;
        for (unsigned int i = 0; i < kLosRegisterCount; ++i) {
            // Byte i carries lanes 8i to 8i+7, so bit 3 of byte 2 is lane 19. The cast widens
            // before shifting, because shifts of 32 and 40 would not fit an int. Bits 48-63 stay
            // 0.
            word |= static_cast<unsigned long long>(bytes[i]) << (8 * i);
        }
        *los = word;
    }
    return result;
}

ErrorCode M21148Driver::setReceiverEnabled(unsigned int lane, bool enable)
{
    if (lane >= INPUT_COUNT) {
        return ErrorCode(kBadArgument);
    }
    ErrorCode result = selectPage(kReceiverPage);
    if (result.hasError()) {
        return result;
    }
    // Only bits 7-6 change, to 11 for on and 01 for off: switching off turns 0xC5 into 0x45.
    result = access_->modifyBits(static_cast<unsigned char>(lane), 0xC0, enable ? 0xC0 : 0x40);
    if (result.hasError()) {
        log_->log(Log::Error, "HW", lane, "M21148: Cannot %s receiver num %u",
                  enable ? "enable" : "disable", lane);
    }
    return result;
}

ErrorCode M21148Driver::setInputEqu(unsigned char lane, unsigned char level)
{
    if (lane >= INPUT_COUNT || level >= kLevelCount) {
        return ErrorCode(kBadArgument);
    }
    ErrorCode result = selectPage(kEqualisationPage);
    if (result.hasError()) {
        return result;
    }
    // Replaces the whole register, without a read first. Level 5 on lane 7 writes 0xA1 to register
    // 7.
    return logged(access_->writeByte(lane, equLvl[level]), lane,
                  "M21148: Cannot write equalization control register");
}

ErrorCode M21148Driver::setTransmitterEnabled(unsigned int lane, bool enable)
{
    if (lane >= OUTPUT_COUNT) {
        return ErrorCode(kBadArgument);
    }
    ErrorCode result = selectPage(kBufferPage);
    if (result.hasError()) {
        return result;
    }
    // Level 3 becomes 0x30. Switching off writes 0 but leaves swing_ alone, so the next enable
    // restores the level; a stored level of 0 keeps the lane off even when enabled.
    const auto swing = static_cast<unsigned char>(enable ? (swing_[lane] << 4) & kSwingMask : 0);
    result = access_->modifyBits(static_cast<unsigned char>(lane), kSwingMask, swing);
    if (result.hasError()) {
        log_->log(Log::Error, "HW", lane, "M21148: Cannot %s transmitter num %u",
                  enable ? "enable" : "disable", lane);
    }
    return result;
}

ErrorCode M21148Driver::setOutputSwing(unsigned char lane, M21148_SwingLevel level, bool apply)
{
    // The mask shifted down gives 7, the largest level that fits bits 6-4.
    if (lane >= OUTPUT_COUNT || level > (kSwingMask >> 4)) {
        return ErrorCode(kBadArgument);
    }
    // Stored before the chip is touched, so the level stays in force for the next enable even if
    // applying it fails. Without apply the chip keeps its present swing.
    swing_[lane] = level;
    return apply ? setTransmitterEnabled(lane, true) : ErrorCode(ErrorCode::ok);
}

ErrorCode M21148Driver::setOutputBuffer(unsigned char lane, M21148_DeemphasisSettings settings)
{
    if (lane >= OUTPUT_COUNT || settings.level > 3) {
        return ErrorCode(kBadArgument);
    }
    ErrorCode result = selectPage(kBufferPage);
    if (result.hasError()) {
        return result;
    }
    // Level 2 with enabled set gives (2 << 1) | 1 = 5. The level has two bits, hence the limit of
    // 3 above.
    const auto bits =
        static_cast<unsigned char>((settings.level << 1) | (settings.enabled ? 1 : 0));
    return logged(access_->modifyBits(lane, kDeemphasisMask, bits), lane,
                  "M21148: Cannot modify individual buffer control register");
}

ErrorCode M21148Driver::setCrosspoint(unsigned char configuration, unsigned int input,
                                      unsigned int output)
{
    // kNoInput lies outside the lane range 0-47 and needs its own exception.
    if (output >= OUTPUT_COUNT || (input >= INPUT_COUNT && input != kNoInput)) {
        return ErrorCode(kBadArgument);
    }
    ErrorCode result = selectPage(configuration != 0 ? kConfig2Page : kConfig1Page);
    if (result.hasError()) {
        return result;
    }
    // Input 5 to output 12 writes 5 into register 12 of the configuration's page. This only
    // prepares the connection; updateCrosspoint or a pulse on the update line activates it.
    result =
        access_->writeByte(static_cast<unsigned char>(output), static_cast<unsigned char>(input));
    if (result.hasError()) {
        log_->log(Log::Error, "HW", 0,
                  "M21148: Cannot switch input %u to output %u on Intermediate Switch Config #%u",
                  input, output, configuration != 0 ? 2u : 1u);
    }
    return result;
}

ErrorCode M21148Driver::updateCrosspoint(unsigned char configuration)
{
    // setCrosspoint leaves the chip on page 3 or 5, where the strobe's address 0x04 is the
    // register of output lane 4.
    ErrorCode result = selectPage(kMainPage);
    if (result.hasError()) {
        return result;
    }
    return logged(access_->writeByte(kStrobe, configuration != 0 ? 0xD5 : 0x55), kStrobe,
                  "M21148: Cannot write strobe register");
}

const char* M21148Driver::DebugProtocol__ChipName(unsigned char, unsigned char)
{
    return DEBUG_CHIPNAME;
}

unsigned int M21148Driver::debugTransfer(unsigned char page, unsigned char length,
                                         const std::function<ErrorCode()>& move)
{
    // Nothing to move is no transfer: refused before the chip is touched.
    if (length == 0) {
        return 0;
    }
    // Held over both the page selection and the transfer, so no other locking caller can change
    // the page between them.
    LockGuard guard(mutex_);
    if (selectPage(page).hasError()) {
        return 0;
    }
    // A failed transfer returns 0, the same as an empty one.
    return move().hasError() ? 0 : length;
}

unsigned int M21148Driver::DebugProtocol__Read(unsigned char, unsigned char, unsigned char page,
                                               unsigned char address, unsigned char length,
                                               unsigned char* data)
{
    // The lambda may capture by reference because debugTransfer runs it before returning.
    return debugTransfer(page, length, [&] { return access_->readBytes(address, data, length); });
}

unsigned int M21148Driver::DebugProtocol__Write(unsigned char, unsigned char, unsigned char page,
                                                unsigned char address, unsigned char length,
                                                unsigned char* data)
{
    return debugTransfer(page, length, [&] {
        ErrorCode result = access_->writeBytes(address, data, length);
        // A write that reaches the page register moves the chip to another
        // page behind the remembered one.
        if (static_cast<unsigned int>(address) + length > kPageRegister) {
            // From 0xF0, 15 bytes end at 0xFE and leave the page alone, while 16 bytes reach 0xFF.
            // This applies to a failed write too, since part of it may have arrived.
            pageKnown_ = false;
        }
        return result;
    });
}
