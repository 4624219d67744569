/*
 * Serves byte ranges from a file that is open only while an operation runs. A guard object on the
 * stack opens it and closes it again on return. The operations share one File member, so one has
 * to finish before the next starts on the same object.
 */
#include "runtime/hw/FileAccess.h"

namespace {

// Closes the file on every way out of an operation.
class OpenFile
{
public:
    OpenFile(File& file, const char* path, FileAccessMode mode) : file_(file)
    {
        ok_ = file_.open(path, mode) == 0;
    }
    ~OpenFile() { file_.close(); }
    bool ok() const { return ok_; }
    // Done only if File reports the requested position back.
    bool seek(uint32_t offset) { return file_.seek(offset) == static_cast<int>(offset); }

private:
    File& file_;
    bool ok_;
};

constexpr unsigned kFileFailed = RandomAccessStorageInterface::mediumFailed;

}  // namespace

FileAccess::FileAccess(const char* path) : path_(path) {}

uint32_t FileAccess::getSize()
{
    OpenFile file(file_, path_, FileAccessMode::ReadOnly);
    if (!file.ok()) {
        return 0;
    }
    const int size = file_.getSize();
    // A negative result must not reach the cast, where -1 would become 4294967295.
    return size < 0 ? 0 : static_cast<uint32_t>(size);
}

ErrorCode FileAccess::read(uint32_t offset, uint8_t* data, uint32_t length)
{
    OpenFile file(file_, path_, FileAccessMode::ReadOnly);
    if (!file.ok() || !file.seek(offset)) {
        return ErrorCode(kFileFailed);
    }
    uint32_t done = 0;
    while (done < length) {
        const int n = file_.read(data + done, length - done);
        // End of file counts as failure too: asked for 10 bytes with 6 left, the loop gets 6, then
        // 0, and fails with those 6 already in data.
        if (n <= 0) {
            return ErrorCode(kFileFailed);
        }
        done += static_cast<uint32_t>(n);
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode FileAccess::write(uint32_t offset, const uint8_t* data, uint32_t length)
{
    OpenFile file(file_, path_, FileAccessMode::ReadWrite);
    if (!file.ok() || !file.seek(offset)) {
        return ErrorCode(kFileFailed);
    }
    uint32_t done = 0;
    while (done < length) {
        const int n = file_.write(data + done, length - done);
        // A call that writes nothing ends the loop, which would otherwise never advance.
        if (n <= 0) {
            return ErrorCode(kFileFailed);
        }
        done += static_cast<uint32_t>(n);
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode FileAccess::fill(uint32_t offset, uint8_t value, uint32_t length)
{
    OpenFile file(file_, path_, FileAccessMode::ReadWrite);
    if (!file.ok()) {
        return ErrorCode(kFileFailed);
    }
    for (uint32_t i = 0; i < length; ++i) {
        // Positions and writes one byte at a time, so a failure at index i leaves the i bytes
        // before it filled.
        if (!file.seek(offset + i) || file_.write(&value, 1) != 1) {
            return ErrorCode(kFileFailed);
        }
    }
    return ErrorCode(ErrorCode::ok);
}
