#include "runtime/KernelCommandLine.h"

#include "runtime/Filesystem.h"
#include "runtime/SplitString.h"
#include "runtime/SystemRoot.h"

std::pair<std::string, std::string> getKernelCommandLineParameter(const std::string& name)
{
    return getKernelCommandLineParameter(name, bxr::SystemRoot::resolve("/proc/cmdline"));
}

std::pair<std::string, std::string> getKernelCommandLineParameter(const std::string& name,
                                                                  const std::string& path)
{
    auto file = bxr::filesystem::loadFile(path);
    if (file.hasError() || name.empty()) {
        return {};
    }
    // The whole file: a long command line must not lose its last items, and
    // the trailing line end is just another separator.
    std::string text = file.value();
    for (char& c : text) {
        if (c == '\n' || c == '\t') {
            c = ' ';
        }
    }
    for (const std::string& item : splitString(text, " ")) {
        // The first item that contains the name anywhere, as installed boot
        // lines expect: "earlyconsole=x" answers for "console".
        if (item.find(name) == std::string::npos) {
            continue;
        }
        const std::string::size_type equals = item.find('=');
        if (equals == std::string::npos) {
            return {item, ""};
        }
        return {item.substr(0, equals), item.substr(equals + 1)};
    }
    return {};
}
