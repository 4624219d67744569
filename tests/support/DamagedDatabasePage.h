#pragma once

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

// Overwrites one page (counted from 1, as SQLite counts) of a database file
// with random bytes of a fixed seed, as a torn or decayed flash page leaves
// it. The page size is the file header's (bytes 16 and 17, big-endian; 1
// stands for 65536). False when the file is shorter than that page's end.
inline bool overwriteDatabasePage(const std::string& path, unsigned int page,
                                  uint32_t seed = 0x5EED)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[18] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) {
        return false;
    }
    uint32_t pageSize = static_cast<uint32_t>(header[16]) << 8 | header[17];
    if (pageSize == 1) {
        pageSize = 65536;
    }
    const std::streamoff start = static_cast<std::streamoff>(page - 1) * pageSize;
    file.seekg(0, std::ios::end);
    if (page == 0 || file.tellg() < start + static_cast<std::streamoff>(pageSize)) {
        return false;
    }
    std::mt19937 random(seed);
    std::string bytes(pageSize, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    file.seekp(start);
    return static_cast<bool>(file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}
