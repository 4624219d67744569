#include "sim/TransactionLog.h"

#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

off_t sizeOfFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// "line <from>" onwards, two digits: eight bytes a line with its line end.
std::vector<std::string> numberedLines(int from, int count)
{
    std::vector<std::string> lines;
    for (int i = from; i < from + count; ++i) {
        lines.push_back(std::string("line ") + (i < 10 ? "0" : "") + std::to_string(i));
    }
    return lines;
}

TEST(TransactionLogTest, KeepsTheLastLimitToTwiceTheLimitAndReadsTheOlderFileFirst)
{
    TemporaryDirectory directory;
    const std::string path = directory.file("transactions.log");
    // Twelve lines a file.
    sim::TransactionLog log(path, 96);
    for (const std::string& line : numberedLines(0, 40)) {
        log.append(line);
    }
    EXPECT_LE(sizeOfFile(path), 96);
    EXPECT_EQ(sizeOfFile(sim::TransactionLog::olderPath(path)), 96);
    // 36 lines went into three files; the first two are gone.
    EXPECT_EQ(sim::TransactionLog::readLines(path), numberedLines(24, 16));
}

TEST(TransactionLogTest, ALogThatDoesNotRotateFollowsTheRotationOfAnother)
{
    TemporaryDirectory directory;
    const std::string path = directory.file("transactions.log");
    sim::TransactionLog chassis(path, 16);
    sim::TransactionLog panel(path, 0);
    panel.append("panel 1");
    chassis.append("chassis");
    chassis.append("rotates");
    panel.append("panel 2");
    EXPECT_THAT(sim::TransactionLog::readLines(path),
                ElementsAre("panel 1", "chassis", "rotates", "panel 2"));
    // The panel's last line is in the new file, not in the renamed one.
    EXPECT_EQ(sizeOfFile(path), 16);
    EXPECT_EQ(sizeOfFile(sim::TransactionLog::olderPath(path)), 16);
}

TEST(TransactionLogTest, AFileRemovedUnderTheLogStaysRemoved)
{
    TemporaryDirectory directory;
    const std::string path = directory.file("transactions.log");
    sim::TransactionLog log(path);
    log.append("before");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    log.append("after");
    EXPECT_EQ(sizeOfFile(path), -1);
    EXPECT_THAT(sim::TransactionLog::readLines(path), ElementsAre());
}

}  // namespace
