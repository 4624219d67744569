/*
 * Checks which holders of the lock keep each other out. The test holds the lock through a guard
 * while a LockProbe tries to take it; a probe that must wait gets 30 ms to show that it is
 * blocked, then has to succeed once the guard's scope ends. The probe pointer is declared outside
 * that scope because the probe outlives the guard.
 */
#include "LockProbe.h"

#include "runtime/LockGuard.h"
#include "runtime/ReadWriteLock.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;

// The probe refers to the lock, so the lock must outlive it. The caller deletes the probe.
LockProbe* readerOf(ReadWriteLock& lock)
{
    return new LockProbe([&lock] { ReadWriteLock::ReadLockGuard guard(lock); });
}

TEST(ReadWriteLock, ReadersShareTheLock)
{
    ReadWriteLock lock;
    ReadWriteLock::ReadLockGuard guard(&lock);
    LockProbe* reader = readerOf(lock);
    EXPECT_TRUE(reader->acquiredWithin(kWaitTimeout));
    delete reader;
}

TEST(ReadWriteLock, WriterExcludesReaders)
{
    ReadWriteLock lock;
    LockProbe* reader = nullptr;
    {
        ReadWriteLock::WriteLockGuard guard(&lock);
        reader = readerOf(lock);
        EXPECT_FALSE(reader->acquiredWithin(milliseconds(30)));
    }
    EXPECT_TRUE(reader->acquiredWithin(kWaitTimeout));
    delete reader;
}

TEST(ReadWriteLock, PlainLockGuardTakesTheWriteLock)
{
    ReadWriteLock lock;
    LockProbe* reader = nullptr;
    {
        // A shared lock would let the reader in, so a blocked reader shows that this guard locks
        // exclusively.
        LockGuard guard(&lock);
        reader = readerOf(lock);
        EXPECT_FALSE(reader->acquiredWithin(milliseconds(30)));
    }
    EXPECT_TRUE(reader->acquiredWithin(kWaitTimeout));
    delete reader;
}

TEST(ReadWriteLock, ReaderKeepsWritersOut)
{
    ReadWriteLock lock;
    LockProbe* writer = nullptr;
    {
        ReadWriteLock::ReadLockGuard guard(&lock);
        writer = new LockProbe([&lock] { ReadWriteLock::WriteLockGuard inner(lock); });
        EXPECT_FALSE(writer->acquiredWithin(milliseconds(30)));
    }
    EXPECT_TRUE(writer->acquiredWithin(kWaitTimeout));
    delete writer;
}

}  // namespace
