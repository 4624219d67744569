/*
 * Looks up single items in a kernel command line through getKernelCommandLineParameter, which
 * returns an item as a pair of name and value. The fixture writes a command line to a file under
 * the system root, and a test passes that path and compares the pair. Items are taken from left to
 * right and the first whose text contains the wanted name answers; no match or no file gives two
 * empty texts. Without a path the function reads /proc/cmdline below the system root.
 */
#include "runtime/KernelCommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/SystemRoot.h"

namespace {

using Item = std::pair<std::string, std::string>;

class KernelCommandLineTest : public ::testing::Test
{
protected:
    std::string write(const std::string& content)
    {
        // The counter keeps a second write in one test from replacing the first file: cmdline-0,
        // then cmdline-1.
        std::string path = bxr::SystemRoot::get() + "/cmdline-" + std::to_string(files_++);
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the path is handed out.
        std::ofstream(path) << content;
        return path;
    }

private:
    int files_ = 0;
};

TEST_F(KernelCommandLineTest, TheFirstItemContainingTheNameIsFound)
{
    const std::string path = write("console=ttymxc0,115200 root=/dev/mmcblk0p2 quiet\n");
    struct Case
    {
        const char* name;
        Item item;
    };
    // "mmc" occurs only in the value of root, so the search covers the whole item and not just its
    // name. "rootfs" is longer than "root" and fits in no item. An empty name finds nothing,
    // although any text contains it.
    const Case cases[] = {
        {"console", {"console", "ttymxc0,115200"}}, {"quiet", {"quiet", ""}},
        {"root", {"root", "/dev/mmcblk0p2"}},       {"rootfs", {"", ""}},
        {"consol", {"console", "ttymxc0,115200"}},  {"ole", {"console", "ttymxc0,115200"}},
        {"mmc", {"root", "/dev/mmcblk0p2"}},        {"", {"", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getKernelCommandLineParameter(c.name, path), c.item) << c.name;
    }
    // An item that merely contains the name answers when it comes first.
    EXPECT_EQ(getKernelCommandLineParameter("console", write("earlyconsole=x console root=/r\n")),
              (Item{"earlyconsole", "x"}));
}

TEST_F(KernelCommandLineTest, ValueKeepsFurtherEqualsSignsAndFirstItemWins)
{
    // The split is at the first equals sign: "opt=a=b" becomes "opt" and "a=b".
    const std::string path = write("opt=a=b opt=c\n");
    EXPECT_EQ(getKernelCommandLineParameter("opt", path), (Item{"opt", "a=b"}));
}

TEST_F(KernelCommandLineTest, ItemsPastTheFirst255CharactersAreFound)
{
    // The 300 characters of filler form an item of their own, so "console" starts at offset 301.
    const std::string path = write(std::string(300, 'x') + " console\n");
    EXPECT_EQ(getKernelCommandLineParameter("console", path), (Item{"console", ""}));
}

TEST_F(KernelCommandLineTest, MissingFileGivesEmptyTexts)
{
    EXPECT_EQ(getKernelCommandLineParameter("console", bxr::SystemRoot::get() + "/nothing"),
              (Item{}));
}

TEST_F(KernelCommandLineTest, DefaultReadsProcCmdlineUnderTheSystemRoot)
{
    std::filesystem::create_directories(bxr::SystemRoot::resolve("/proc"));
    std::ofstream(bxr::SystemRoot::resolve("/proc/cmdline")) << "console=ttymxc0,115200 quiet\n";
    EXPECT_EQ(getKernelCommandLineParameter("console"), (Item{"console", "ttymxc0,115200"}));
}

}  // namespace
