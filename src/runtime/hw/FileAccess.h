#pragma once

#include "runtime/File.h"
#include "runtime/hw/RandomAccessStorageInterface.h"

// Storage over a file. Each operation opens the file, does its work and closes
// it again (also after a failure). Any failure of the file is code 2.
class FileAccess : public RandomAccessStorageInterface
{
public:
    // The text is kept by pointer; the caller keeps it alive.
    explicit FileAccess(const char* path);

    // 0 also when the file cannot be opened.
    uint32_t getSize() override;
    // A file too short for the whole range is a failure: nothing is made up.
    [[nodiscard]] ErrorCode read(uint32_t offset, uint8_t* data, uint32_t length) override;
    // The file is created when it is missing.
    [[nodiscard]] ErrorCode write(uint32_t offset, const uint8_t* data, uint32_t length) override;
    [[nodiscard]] ErrorCode fill(uint32_t offset, uint8_t value, uint32_t length) override;

private:
    const char* path_;
    File file_;
};
