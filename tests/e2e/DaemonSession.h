#pragma once

#include "Bx3Client.h"
#include "ChassisControl.h"
#include "CoreProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// One daemon build on a fresh sandbox for each test, with a controller
// connected to it once it serves.
class DaemonSession : public ::testing::Test
{
protected:
    explicit DaemonSession(std::string program = ZARN_CORE_PATH) : core_(std::move(program)) {}

    void startAndConnect(const std::vector<std::string>& extraArguments = {})
    {
        ASSERT_TRUE(core_.start(extraArguments));
        ASSERT_TRUE(core_.waitForPort()) << core_.output();
        client_ = std::make_unique<Bx3Client>(core_.connect());
        ASSERT_TRUE(client_->isConnected());
    }
    ChassisControl chassis() const { return ChassisControl(core_.sandbox()); }
    // How long a wait for the daemon lasts at most.
    static constexpr int kPatienceMs = 30000;

    // Asks until the answer comes; false when it has not come in time.
    bool waitFor(const std::string& request, const std::string& answer, int timeoutMs = kPatienceMs)
    {
        // No alias of the clock: the suite's files have their own.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (client_->ask(request) != answer) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Whether the client got the notification within the time; the ones
    // before it are kept.
    bool heard(const std::string& notification, int timeoutMs = 10000)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const std::vector<std::string> all = client_->notifications(0, 100);
            if (std::find(all.begin(), all.end(), notification) != all.end()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            client_->notifications(all.size() + 1, 100);
        }
    }

    // The value of a one-line property answer ("pr /X.P=value"), "" for none.
    static std::string valueOf(const std::string& answer)
    {
        const size_t equals = answer.find('=');
        return equals != std::string::npos ? answer.substr(equals + 1) : std::string();
    }

    CoreProcess core_;
    std::unique_ptr<Bx3Client> client_;
};
