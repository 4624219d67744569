#include "protocol/ProtocolSettings.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SystemRoot.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {
constexpr const char* kBlanks = " \t\r";
constexpr unsigned int kMsPerSecond = 1000;
}  // namespace

std::vector<std::string> ProtocolSettings::readEntries(const char* setting)
{
    std::vector<std::string> entries;
    std::ifstream in(bxr::SystemRoot::resolve(setting));
    std::string line;
    while (std::getline(in, line)) {
        const std::string::size_type first = line.find_first_not_of(kBlanks);
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        entries.push_back(line.substr(first, line.find_last_not_of(kBlanks) - first + 1));
    }
    return entries;
}

unsigned int ProtocolSettings::loadDebugIdleTimeoutMs()
{
    const std::vector<std::string> entries = readEntries(kDebugIdleTimeout);
    if (entries.empty()) {
        return kDefaultDebugIdleTimeoutS * kMsPerSecond;
    }
    // Five digits hold the limit; stoul then never throws.
    const std::string& text = entries[0];
    const bool digits = entries.size() == 1 && !text.empty() && text.size() <= 5 &&
                        std::all_of(text.begin(), text.end(), [](char c) {
                            return std::isdigit(static_cast<unsigned char>(c)) != 0;
                        });
    const unsigned long seconds = digits ? std::stoul(text) : 0;
    if (seconds == 0 || seconds > kMaxDebugIdleTimeoutS) {
        CpuLog::getLog()->log(Log::Warning, "ProtocolInit", 0, "Unusable %s, using %u s",
                              kDebugIdleTimeout, kDefaultDebugIdleTimeoutS);
        return kDefaultDebugIdleTimeoutS * kMsPerSecond;
    }
    return static_cast<unsigned int>(seconds) * kMsPerSecond;
}
