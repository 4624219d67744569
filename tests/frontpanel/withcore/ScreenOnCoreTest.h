#pragma once

#include "e2e/CoreProcess.h"
#include "frontpanel/ScreenTestSupport.h"
#include "frontpanel/protocol/Bx3Manager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// Screens in this process against the real daemon on the simulated chassis,
// reached through the bridge to its BX3 port: the panel leaves the fake
// daemon for core, as it follows a restart of the daemon.
class ScreenOnCoreTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_TRUE(core_.start());
        ASSERT_TRUE(core_.waitForPort()) << core_.output();
        QSignalSpy changes(Bx3Manager::instance(), &Bx3Manager::connectionStateChanged);
        daemon_.refuse();
        daemon_.drop();
        ASSERT_TRUE(core_.bridgeBx3Port());
        ASSERT_TRUE(processEventsUntil([&] { return reconnected(changes); }));
    }
    static bool reconnected(const QSignalSpy& changes)
    {
        return changes.size() >= 2 && changes.last().first().toBool();
    }

    CoreProcess core_;
};
