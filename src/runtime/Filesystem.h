#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "runtime/Result.h"

namespace bxr {
namespace filesystem {

// Names of the regular files in the directory, in the order the system lists
// them; empty when the directory cannot be opened.
std::vector<std::string> listFilesInDirectory(const std::string& path);

// errno of unlink in the generic category; no error on success.
std::error_code removeFile(const std::string& path);

// The whole content, or errno in the generic category.
old::Result<std::string> loadFile(const std::string& path);

// Replaces the file's content as one step: the text goes to a new file in the
// same directory, which gets `mode` before it holds anything and is then
// renamed over the path. A reader sees the old content or the new, never a
// part; a failure leaves the old file as it was. errno in the generic
// category; no error on success.
std::error_code replaceFile(const std::string& path, const std::string& content, unsigned int mode);

}  // namespace filesystem
}  // namespace bxr
