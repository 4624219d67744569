#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

namespace damaged_database_detail {

inline uint64_t readVarint(const unsigned char* bytes, size_t& offset)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned char byte = bytes[offset++];
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
    return (value << 8) | bytes[offset++];
}

// The size of a record column of that serial type.
inline uint64_t columnSize(uint64_t type)
{
    static const uint64_t fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10) {
        return fixed[type];
    }
    return type >= 12 ? (type - 12) / 2 : 0;
}

}  // namespace damaged_database_detail

// Changes, in the index b-tree whose root is rootPage, the last byte of
// every key whose column (counted from 0) is the given text, as a flipped
// bit in an index page leaves it: the pages stay well formed, so SQLite's
// quick check still passes, while the table's row is no longer found
// through the index. Keys that spill to overflow pages are left alone. The
// number of keys changed, 0 when the file cannot be read.
inline int alterIndexKey(const std::string& path, unsigned int rootPage, unsigned int column,
                         const std::string& text)
{
    using damaged_database_detail::columnSize;
    using damaged_database_detail::readVarint;
    if (text.empty()) {
        return 0;
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[100] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) {
        return 0;
    }
    uint32_t pageSize = static_cast<uint32_t>(header[16]) << 8 | header[17];
    if (pageSize == 1) {
        pageSize = 65536;
    }
    const uint32_t usable = pageSize - header[20];
    const uint32_t maxLocal = (usable - 12) * 64 / 255 - 23;
    int changed = 0;
    std::vector<unsigned int> pages{rootPage};
    while (!pages.empty() && pages.size() < 100000) {
        const unsigned int page = pages.back();
        pages.pop_back();
        std::vector<unsigned char> bytes(pageSize + 16, 0);
        const std::streamoff start = static_cast<std::streamoff>(page - 1) * pageSize;
        file.clear();
        file.seekg(start);
        if (page == 0 || !file.read(reinterpret_cast<char*>(bytes.data()), pageSize)) {
            return 0;
        }
        const size_t head = page == 1 ? 100 : 0;
        const unsigned char kind = bytes[head];
        const bool interior = kind == 0x02;
        if (!interior && kind != 0x0A) {
            return 0;  // not an index page
        }
        const unsigned int cells =
            static_cast<unsigned int>(bytes[head + 3]) << 8 | bytes[head + 4];
        if (interior) {
            pages.push_back(static_cast<unsigned int>(bytes[head + 8]) << 24 |
                            static_cast<unsigned int>(bytes[head + 9]) << 16 |
                            static_cast<unsigned int>(bytes[head + 10]) << 8 | bytes[head + 11]);
        }
        const size_t pointers = head + (interior ? 12 : 8);
        bool pageChanged = false;
        for (unsigned int cell = 0; cell < cells; ++cell) {
            size_t offset = static_cast<size_t>(bytes[pointers + 2 * cell]) << 8 |
                            bytes[pointers + 2 * cell + 1];
            if (offset + 4 >= pageSize) {
                return 0;
            }
            if (interior) {
                pages.push_back(static_cast<unsigned int>(bytes[offset]) << 24 |
                                static_cast<unsigned int>(bytes[offset + 1]) << 16 |
                                static_cast<unsigned int>(bytes[offset + 2]) << 8 |
                                bytes[offset + 3]);
                offset += 4;
            }
            const uint64_t payload = readVarint(bytes.data(), offset);
            if (payload > maxLocal || offset + payload > pageSize) {
                continue;
            }
            const size_t record = offset;
            const uint64_t headerSize = readVarint(bytes.data(), offset);
            size_t body = record + headerSize;
            for (unsigned int i = 0; offset < record + headerSize; ++i) {
                const uint64_t type = readVarint(bytes.data(), offset);
                const uint64_t size = columnSize(type);
                if (i == column && type >= 13 && type % 2 == 1 && size == text.size() &&
                    body + size <= record + payload &&
                    std::equal(text.begin(), text.end(), bytes.data() + body)) {
                    ++bytes[body + size - 1];
                    pageChanged = true;
                    ++changed;
                }
                body += size;
            }
        }
        if (pageChanged) {
            file.clear();
            file.seekp(start);
            if (!file.write(reinterpret_cast<const char*>(bytes.data()), pageSize)) {
                return 0;
            }
        }
    }
    return changed;
}
