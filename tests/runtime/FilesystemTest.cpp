/*
 * Drives the functions that list, load, remove and replace files in a real directory, and checks
 * that load, remove and replace report failures as errno values in the generic category. The tests
 * share one directory under the system root and leave files in it, so file names and test order
 * matter.
 */
#include "runtime/Filesystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "runtime/SystemRoot.h"

namespace {

namespace fs = bxr::filesystem;

class FilesystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = bxr::SystemRoot::get() + "/files";
        // Creates missing parents and accepts an existing directory, so it can run before every
        // test.
        std::filesystem::create_directories(dir_ + "/sub");
    }
    std::string dir_;
};

TEST_F(FilesystemTest, ListsOnlyRegularFiles)
{
    std::ofstream(dir_ + "/a.xml") << "a";
    std::ofstream(dir_ + "/b.xml") << "b";
    // The link is left out although its target is a regular file, and so is the directory sub.
    std::filesystem::create_symlink(dir_ + "/a.xml", dir_ + "/link");
    std::vector<std::string> names = fs::listFilesInDirectory(dir_);
    // Directory order is unspecified, so the names are sorted before comparing. The exact match
    // relies on this test running before others add files to dir_.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "b.xml"}));
    EXPECT_TRUE(fs::listFilesInDirectory(dir_ + "/missing").empty());
}

TEST_F(FilesystemTest, LoadsWholeFilesAndReportsErrno)
{
    std::string content(10000, 'z');
    // A zero byte in the middle shows that loading goes by length and does not stop at a
    // terminator.
    content[5000] = '\0';
    std::ofstream(dir_ + "/big", std::ios::binary) << content;
    auto loaded = fs::loadFile(dir_ + "/big");
    ASSERT_FALSE(loaded.hasError());
    EXPECT_EQ(loaded.value(), content);

    auto missing = fs::loadFile(dir_ + "/missing");
    EXPECT_EQ(missing.error(), std::error_code(ENOENT, std::generic_category()));
    // The value stays readable after a failure and is empty.
    EXPECT_EQ(missing.value(), "");
    EXPECT_EQ(fs::loadFile(dir_ + "/sub").error(),
              std::error_code(EISDIR, std::generic_category()));
}

TEST_F(FilesystemTest, RemoveFileReportsErrno)
{
    std::ofstream(dir_ + "/gone") << "x";
    // A std::error_code converts to false on success, so EXPECT_FALSE means the file was removed.
    EXPECT_FALSE(fs::removeFile(dir_ + "/gone"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/gone"));
    EXPECT_EQ(fs::removeFile(dir_ + "/gone"), std::error_code(ENOENT, std::generic_category()));
}

TEST_F(FilesystemTest, ReplaceFileSwapsTheWholeContentWithItsMode)
{
    // Earlier tests leave their files in the shared directory.
    dir_ += "/replace";
    std::filesystem::create_directories(dir_ + "/sub");
    const std::string path = dir_ + "/secret";
    // Longer than the replacement, so any old tail left behind would show up in the comparison.
    std::ofstream(path) << "old content that is longer";
    // Starts from mode 0777, so the 0600 seen afterwards must come from replaceFile.
    std::filesystem::permissions(path, std::filesystem::perms::all);
    EXPECT_FALSE(fs::replaceFile(path, "new\n", 0600));
    EXPECT_EQ(fs::loadFile(path).value(), "new\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(fs::replaceFile(dir_ + "/fresh", "", 0644));
    EXPECT_EQ(fs::loadFile(dir_ + "/fresh").value(), "");

    // A failure leaves neither a changed file nor a temporary one behind.
    EXPECT_EQ(fs::replaceFile(dir_ + "/sub", "x", 0600),
              std::error_code(EISDIR, std::generic_category()));
    EXPECT_EQ(fs::replaceFile(dir_ + "/missing/x", "x", 0600),
              std::error_code(ENOENT, std::generic_category()));
    std::vector<std::string> names = fs::listFilesInDirectory(dir_);
    std::sort(names.begin(), names.end());
    // A leftover temporary file would appear here as an extra name; sub is a directory and is not
    // listed.
    EXPECT_EQ(names, (std::vector<std::string>{"fresh", "secret"}));
}

}  // namespace
