/*
 * Turns a mode number into its display text by a search through one constant table, which both
 * forms of toString share.
 */
#include "fwp2/PbModeType.h"

namespace {

struct ModeText
{
    Brennix::Fwp2Protocol::Mode mode;
    const char* text;
};

// Not the enum's names: blanks for underscores, and the boards' own
// "APPLICATION TESTMODE".
constexpr ModeText kModeTexts[] = {
    {Brennix::Fwp2Protocol::SAFE_MODE, "SAFE MODE"},
    {Brennix::Fwp2Protocol::PRODUCTION_MODE, "PRODUCTION MODE"},
    {Brennix::Fwp2Protocol::PRODUCTION_PREPARE_MODE, "PRODUCTION PREPARE MODE"},
    {Brennix::Fwp2Protocol::UPDATE_MODE, "UPDATE MODE"},
    {Brennix::Fwp2Protocol::UPDATE_FACTORY_DEFAULT_MODE, "UPDATE FACTORY DEFAULT MODE"},
    {Brennix::Fwp2Protocol::UPDATE_TEST_MODE, "UPDATE TEST MODE"},
    {Brennix::Fwp2Protocol::APPLICATION_MODE, "APPLICATION MODE"},
    {Brennix::Fwp2Protocol::APPLICATION_FACTORY_DEFAULT_MODE, "APPLICATION FACTORY DEFAULT MODE"},
    {Brennix::Fwp2Protocol::APPLICATION_TEST_MODE, "APPLICATION TESTMODE"},
    {Brennix::Fwp2Protocol::FIRMWARE_UPDATER_UPDATE_PREPARE_MODE,
     "FIRMWARE UPDATER UPDATE PREPARE MODE"},
    {Brennix::Fwp2Protocol::FIRMWARE_UPDATER_UPDATE_MODE, "FIRMWARE UPDATER UPDATE MODE"},
};

}  // namespace

// The pointer leads to a string literal, so it stays valid after this object is gone and is not to
// be freed.
template <>
const char* PbModeType::toString<const char*>() const
{
    for (const ModeText& entry : kModeTexts) {
        if (entry.mode == mode_) {
            return entry.text;
        }
    }
    // A mode without a row in the table ends here, so a mode added to the enum reads "UNKNOWN"
    // until it gets a row.
    return "UNKNOWN";
}

template <>
std::string PbModeType::toString<std::string>() const
{
    return toString<const char*>();
}
