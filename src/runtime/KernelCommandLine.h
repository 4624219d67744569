#pragma once

#include <string>
#include <utility>

// The item of the kernel command line whose key is exactly `name`:
// "console=ttymxc0,115200" gives ("console", "ttymxc0,115200"), a bare
// "quiet" gives ("quiet", ""). No such item, or no readable command line:
// two empty texts. The first matching item wins.
std::pair<std::string, std::string> getKernelCommandLineParameter(const std::string& name);

// The same over a command line read from the file at `path`.
std::pair<std::string, std::string> getKernelCommandLineParameter(const std::string& name,
                                                                  const std::string& path);
