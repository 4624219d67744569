#include "runtime/Filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace bxr {
namespace filesystem {

namespace {

bool isRegularFile(DIR* directory, const dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN) {
        return entry->d_type == DT_REG;
    }
    // Some file systems do not fill in the entry type.
    struct stat status;
    return fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}

}  // namespace

std::vector<std::string> listFilesInDirectory(const std::string& path)
{
    std::vector<std::string> names;
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(directory)) {
        if (isRegularFile(directory, entry)) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    return names;
}

std::error_code removeFile(const std::string& path)
{
    if (unlink(path.c_str()) != 0) {
        return lastError();
    }
    return {};
}

old::Result<std::string> loadFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return lastError();
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof(buffer));
        if (count > 0) {
            content.append(buffer, static_cast<size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            // A directory or a failing device: report it rather than hand
            // back a truncated file as if it were whole.
            const std::error_code error = lastError();
            close(fd);
            return error;
        }
    }
    close(fd);
    return content;
}

std::error_code replaceFile(const std::string& path, const std::string& content, unsigned int mode)
{
    std::string temporary = path + ".XXXXXX";
    // mkstemp creates the file with mode 0600, so a secret is never readable
    // by others, not even for a moment.
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        return lastError();
    }
    std::error_code error;
    if (fchmod(fd, mode) != 0) {
        error = lastError();
    }
    size_t written = 0;
    while (!error && written < content.size()) {
        const ssize_t count = write(fd, content.data() + written, content.size() - written);
        if (count > 0) {
            written += static_cast<size_t>(count);
        } else if (count < 0 && errno != EINTR) {
            error = lastError();
        }
    }
    // The new content must be on storage before the name points at it, or a
    // power cut could leave an empty file behind.
    if (!error && fsync(fd) != 0) {
        error = lastError();
    }
    if (close(fd) != 0 && !error) {
        error = lastError();
    }
    if (!error && rename(temporary.c_str(), path.c_str()) != 0) {
        error = lastError();
    }
    if (error) {
        unlink(temporary.c_str());
    }
    return error;
}

}  // namespace filesystem
}  // namespace bxr
