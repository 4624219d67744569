/*
 * Loads an optional settings file, turning a load error into an empty optional so the caller
 * applies its default.
 */
#include "runtime/SettingFile.h"

#include "runtime/CpuLog.h"
#include "runtime/Filesystem.h"
#include "runtime/Log.h"
#include "runtime/SystemRoot.h"

#include <utility>

namespace bxr {

std::optional<std::string> SettingFile::load(const char* setting, const char* tag,
                                             const char* fallback)
{
    auto loaded = filesystem::loadFile(SystemRoot::resolve(setting));
    if (!loaded.hasError()) {
        // A file that loads as empty text returns an empty string, which differs from the nullopt
        // that means default.
        return std::move(loaded.value());
    }
    if (loaded.error() != std::errc::no_such_file_or_directory) {
        CpuLog::getLog()->log(Log::Warning, tag, 0, "Unusable %s (%s), using %s", setting,
                              loaded.error().message().c_str(), fallback);
    }
    return std::nullopt;
}

}  // namespace bxr
