/*
 * Checks wide arguments and passes them on to the 8-bit overloads that a concrete card implements.
 * A refused value returns null or 0 before the card is reached, so the caller sees it as an
 * ordinary failure.
 */
#include "protocol/DebugProtocolCard.h"

const char* DebugProtocolCard::DebugProtocol__ChipName(unsigned int card, unsigned int chip)
{
    if (!fits(card) || !fits(chip)) {
        return nullptr;
    }
    // The casts choose the overload as well as the width: with unsigned int arguments the call
    // would come back here.
    return DebugProtocol__ChipName(static_cast<unsigned char>(card),
                                   static_cast<unsigned char>(chip));
}

unsigned int DebugProtocolCard::DebugProtocol__Read(unsigned int card, unsigned int chip,
                                                    unsigned int page, unsigned int address,
                                                    unsigned char length, unsigned char* data)
{
    if (!fits(card) || !fits(chip) || !fits(page) || !fitsPage(address, length)) {
        return 0;
    }
    return DebugProtocol__Read(static_cast<unsigned char>(card), static_cast<unsigned char>(chip),
                               static_cast<unsigned char>(page),
                               static_cast<unsigned char>(address), length, data);
}

unsigned int DebugProtocolCard::DebugProtocol__Write(unsigned int card, unsigned int chip,
                                                     unsigned int page, unsigned int address,
                                                     unsigned char length, unsigned char* data)
{
    if (!fits(card) || !fits(chip) || !fits(page) || !fitsPage(address, length)) {
        return 0;
    }
    return DebugProtocol__Write(static_cast<unsigned char>(card), static_cast<unsigned char>(chip),
                                static_cast<unsigned char>(page),
                                static_cast<unsigned char>(address), length, data);
}

bool DebugProtocolCard::fitsPage(unsigned int address, unsigned int length)
{
    // The address is tested first so that the subtraction cannot wrap. At address 250 six
    // registers are left, so length 6 passes and 7 is refused. Length 0 passes at any valid
    // address.
    return address <= kMaxSelector && length <= kRegistersPerPage - address;
}
