/*
 * Exercises a build job value, a name with a number, that either owns its message or wraps one
 * held by the caller. Setters and assignment go through to that message, and a value built on a
 * null pointer has none, so it reads as job zero and drops writes.
 */
#include "identity/PbBuildJob.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using PbUid2::PbBuildJob;

TEST(PbBuildJob, ANullNameChangesNothing)
{
    PbBuildJob job;
    job.set("nightly", 3);
    // The null name rejects the whole call, so the number stays 3 and does not become 7.
    job.set(nullptr, 7);
    EXPECT_EQ(job.getJobNumber(), 3u);
    job.setJobName(nullptr);
    EXPECT_STREQ(job.getJobName(), "nightly");
    job.set(std::string("release"), 8);
    EXPECT_STREQ(job.getJobName(), "release");
    EXPECT_EQ(job.getJobNumber(), 8u);
}

TEST(PbBuildJob, WithoutAMessageItReadsJobZeroAndIgnoresChanges)
{
    PbBuildJob none(nullptr);
    none.set("x", 1);
    none.setJobName(std::string("y"));
    none.setJobNumber(2);
    EXPECT_EQ(none.getJobNumber(), 0u);
    EXPECT_STREQ(none.getJobName(), "");
    EXPECT_TRUE(none == PbBuildJob());
}

TEST(PbBuildJob, EqualWhenNumberAndNameAre)
{
    PbBuildJob a;
    PbBuildJob b;
    a.set("n", 1);
    b.set("n", 1);
    EXPECT_TRUE(a == b);
    b.setJobNumber(2);
    EXPECT_TRUE(a != b);
    // The number is back to 1, so only the name differs here.
    b.set("m", 1);
    EXPECT_TRUE(a != b);
}

TEST(PbBuildJob, AssignmentWritesIntoTheWrappedMessage)
{
    Brennix::Uid2::BuildJob message;
    PbBuildJob view(&message);
    PbBuildJob source;
    source.set("n", 5);
    view = source;
    EXPECT_EQ(message.jobnumber(), 5u);
    EXPECT_EQ(message.jobname(), "n");
    view = PbBuildJob(nullptr);
    EXPECT_EQ(message.jobnumber(), 5u);
}

}  // namespace
