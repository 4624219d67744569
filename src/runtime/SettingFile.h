#pragma once

#include <optional>
#include <string>

namespace bxr {

// The daemon's own settings files ("/etc/zarn/..."), each read once as its
// user is set up. A missing file is the setting's default and says nothing.
// One that is there but cannot be read (a folder, no permission, a failing
// device) is the default too, but the installation meant something by it:
// it gets the Warning that a file whose content is unusable gets.
class SettingFile
{
public:
    // The content of the setting (a system path, resolved under the root),
    // or nothing when its default holds. The Warning goes to the main log
    // under the tag: "Unusable <setting> (<fault>), using <fallback>".
    static std::optional<std::string> load(const char* setting, const char* tag,
                                           const char* fallback);
};

}  // namespace bxr
