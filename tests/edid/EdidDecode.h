#pragma once

// Runs Debian's edid-decode (an independent decoder) over one image.

#include <string>

namespace EdidDecode {

// Whether the edid-decode program is installed here.
bool isAvailable();

// Writes the image to a file in directory, runs "edid-decode -s" on it and
// gives its exit status (-1 when it could not run) and what it printed.
int run(const std::string& directory, const std::string& name, const unsigned char* image,
        unsigned size, std::string* output);

// Runs it as above and gives "" when it read the image (exit status 0)
// without a checksum complaint and found a CTA-861 block in block 1 exactly
// when withCea is true; else what went wrong and what it printed.
std::string checkReads(const std::string& directory, const std::string& name,
                       const unsigned char* image, unsigned size, bool withCea);

// A fresh temporary directory, removed with everything in it at the end of
// its scope.
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace EdidDecode
