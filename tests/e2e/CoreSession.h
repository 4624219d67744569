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
        ASSERT_TRUE(core_.start());
        ASSERT_TRUE(core_.waitForPort()) << core_.output();
        client_ = std::make_unique<Bx3Client>(core_.connect());
        ASSERT_TRUE(client_->isConnected());
    }
    void restartDaemon()
    {
        client_.reset();
        ASSERT_EQ(core_.terminate(), 0);
        startDaemon();
    }
    std::string ask(const std::string& line) { return client_->ask(line); }

    CoreProcess core_;
    std::unique_ptr<Bx3Client> client_;
};
