#pragma once

#include "Bx3Client.h"
#include "CoreProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// One daemon on a fresh sandbox for each test, and a controller's session
// with it that a restart opens anew.
class CoreSession : public ::testing::Test
{
protected:
    void startDaemon()
    {
        ASSERT_TRUE(core.start());
        ASSERT_TRUE(core.waitForPort()) << core.output();
        client = std::make_unique<Bx3Client>(core.connect());
        ASSERT_TRUE(client->isConnected());
    }
    void restartDaemon()
    {
        client.reset();
        ASSERT_EQ(core.terminate(), 0);
        startDaemon();
    }
    std::string ask(const std::string& line) { return client->ask(line); }

    CoreProcess core;
    std::unique_ptr<Bx3Client> client;
};
