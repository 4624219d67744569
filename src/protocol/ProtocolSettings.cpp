/*
 * Reads small text files into settings values. readEntries() reduces a file to its meaningful
 * lines, loadNumber() accepts exactly one bounded number from them, and the public load functions
 * supply path, default and limit. The functions keep no state: each call reads its file again. Bad
 * content never reaches the caller as an error, only as the fallback.
 */
#include "protocol/ProtocolSettings.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SettingFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <sstream>

namespace {
// Carriage return counts as a blank, so files saved with CRLF line ends give the same entries.
constexpr const char* kBlanks = " \t\r";
constexpr unsigned int kMsPerSecond = 1000;
constexpr const char* kSettingsLogTag = "ProtocolInit";

// What holds while the setting's file cannot be read.
std::string defaultOf(const char* setting)
{
    if (std::strcmp(setting, ProtocolSettings::kDebugPeers) == 0) {
        return "loopback only";
    }
    if (std::strcmp(setting, ProtocolSettings::kWebSocketOrigins) == 0) {
        return "the device's own origins only";
    }
    if (std::strcmp(setting, ProtocolSettings::kDebugIdleTimeout) == 0) {
        return std::to_string(ProtocolSettings::kDefaultDebugIdleTimeoutS) + " s";
    }
    if (std::strcmp(setting, ProtocolSettings::kBx3LineTimeout) == 0) {
        return std::to_string(ProtocolSettings::kDefaultBx3LineTimeoutS) + " s";
    }
    if (std::strcmp(setting, ProtocolSettings::kBx3PeerConnections) == 0) {
        return "every slot";
    }
    return "the default";
}
}  // namespace

std::vector<std::string> ProtocolSettings::readEntries(const char* setting)
{
    std::vector<std::string> entries;
    const std::optional<std::string> content =
        bxr::SettingFile::load(setting, kSettingsLogTag, defaultOf(setting).c_str());
    // No content becomes an empty stream, so the loop never runs and the result is an empty list.
    std::istringstream in(content.value_or(std::string()));
    std::string line;
    while (std::getline(in, line)) {
        const std::string::size_type first = line.find_first_not_of(kBlanks);
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        // Both positions are inclusive, hence the + 1: for " ab " first is 1 and the last
        // non-blank is 2, giving length 2. Blanks inside an entry stay.
        entries.push_back(line.substr(first, line.find_last_not_of(kBlanks) - first + 1));
    }
    return entries;
}

unsigned int ProtocolSettings::loadNumber(const char* setting, unsigned int fallback,
                                          unsigned int most, const char* unit)
{
    const std::vector<std::string> entries = readEntries(setting);
    // A file with only blank or "#" lines also ends here, so it gives the fallback without the
    // Warning below.
    if (entries.empty()) {
        return fallback;
    }
    // Five digits hold every limit; stoul then never throws.
    const std::string& text = entries[0];
    const bool digits = entries.size() == 1 && !text.empty() && text.size() <= 5 &&
                        std::all_of(text.begin(), text.end(), [](char c) {
                            return std::isdigit(static_cast<unsigned char>(c)) != 0;
                        });
    // Anything malformed becomes 0, which the range check refuses together with a written 0. So
    // "00060" gives 60, while "000060" (six characters), "-5" and two entries all give the
    // fallback.
    const unsigned long number = digits ? std::stoul(text) : 0;
    if (number == 0 || number > most) {
        CpuLog::getLog()->log(Log::Warning, kSettingsLogTag, 0, "Unusable %s, using %u%s", setting,
                              fallback, unit);
        return fallback;
    }
    return static_cast<unsigned int>(number);
}

unsigned int ProtocolSettings::loadDebugIdleTimeoutMs()
{
    // The largest product, 86400 * 1000 = 86400000, fits a 32-bit unsigned int.
    return loadNumber(kDebugIdleTimeout, kDefaultDebugIdleTimeoutS, kMaxDebugIdleTimeoutS, " s") *
           kMsPerSecond;
}

unsigned int ProtocolSettings::loadBx3LineTimeoutMs()
{
    return loadNumber(kBx3LineTimeout, kDefaultBx3LineTimeoutS, kMaxBx3LineTimeoutS, " s") *
           kMsPerSecond;
}

unsigned int ProtocolSettings::loadBx3PeerConnections(unsigned int slots)
{
    return loadNumber(kBx3PeerConnections, slots, slots, "");
}
