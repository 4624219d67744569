/*
 * Reads, checks and sets the two version bytes through a pointer to the caller's buffer, which
 * must outlive the object.
 */
#pragma once

using EdidStructureVersionAndRevisionStorage_t = unsigned char;

// Bytes 18-19 of the base block.
class EdidVersion
{
public:
    static constexpr unsigned char kVersion = 1;
    static constexpr unsigned char kLastRevision = 4;

    explicit EdidVersion(EdidStructureVersionAndRevisionStorage_t* data) : data_(data) {}

    unsigned char getVersion() const { return data_[0]; }
    unsigned char getRevision() const { return data_[1]; }
    // Accepts 1.0 to 1.4, the same range the setter allows.
    bool isValid() const { return data_[0] == kVersion && data_[1] <= kLastRevision; }
    bool setVersionAndRevision(unsigned char version, unsigned char revision);

private:
    EdidStructureVersionAndRevisionStorage_t* data_;
};
