/*
 * Has the external edid-decode program read an image and judges what it prints. checkReads calls
 * run, which writes the image to a file, starts the program through the shell and collects its
 * output. TempDirectory supplies a directory for such files.
 */
#include "EdidDecode.h"

#include "runtime/SystemRoot.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace EdidDecode {

bool isAvailable()
{
    return std::system("command -v edid-decode >/dev/null 2>&1") == 0;
}

int run(const std::string& directory, const std::string& name, const unsigned char* image,
        unsigned size, std::string* output)
{
    const std::string file = directory + "/" + name + ".bin";
    {
        // The inner scope closes the file, so its bytes are written out before the program reads
        // it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image), static_cast<std::streamsize>(size));
    }
    // The file name is ours (a fixed directory and a plain name).
    const std::string command = "edid-decode -s '" + file + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[4096];
    std::size_t got = 0;
    // Reading to the end before pclose keeps the program from stalling on a full pipe.
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output->append(buffer, got);
    }
    const int status = pclose(pipe);
    // Death by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string checkReads(const std::string& directory, const std::string& name,
                       const unsigned char* image, unsigned size, bool withCea)
{
    std::string output;
    if (run(directory, name, image, size, &output) != 0) {
        return name + ": edid-decode failed:\n" + output;
    }
    if (output.find("(should be") != std::string::npos) {
        return name + ": a checksum is wrong:\n" + output;
    }
    const bool cea = output.find("Block 1, CTA-861 Extension Block") != std::string::npos;
    if (cea != withCea) {
        return name + (withCea ? ": no CTA-861 block:\n" : ": a CTA-861 block:\n") + output;
    }
    return "";
}

TempDirectory::TempDirectory()
{
    // Inside the program's sandbox: it leaves with it, however the program ends.
    std::string pattern = bxr::SystemRoot::get() + "/edid-decode-XXXXXX";
    // mkdtemp fills in the X's in place. On failure path_ stays empty, and the destructor removes
    // nothing.
    if (mkdtemp(&pattern[0]) != nullptr) {
        path_ = pattern;
    }
}

TempDirectory::~TempDirectory()
{
    if (!path_.empty()) {
        // The error code overload reports failure without throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

}  // namespace EdidDecode
