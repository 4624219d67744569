#pragma once

#include "Bx3Client.h"
#include "ChassisControl.h"
#include "CoreProcess.h"
#include "EventWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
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
    static constexpr int kPatienceMs = kEventPatienceMs;

    // Asks until the answer comes; on a missed deadline the result gives the
    // last answer.
    ::testing::AssertionResult waitFor(const std::string& request, const std::string& answer,
                                       int timeoutMs = kPatienceMs)
    {
        return awaitValue(
            "\"" + answer + "\" to \"" + request + "\"", [&] { return client_->ask(request); },
            [&](const std::string& got) { return got == answer; }, timeoutMs);
    }

    // Whether the client got the notification within the time; the ones
    // before it are kept. On a miss the result lists the last ones heard.
    ::testing::AssertionResult heard(const std::string& notification, int timeoutMs = kPatienceMs)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const std::vector<std::string> all = client_->notifications(0, 100);
            if (std::find(all.begin(), all.end(), notification) != all.end()) {
                return ::testing::AssertionSuccess();
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return ::testing::AssertionFailure()
                       << "waited " << timeoutMs << " ms for \"" << notification << "\"; heard "
                       << all.size() << ", the last ones:\n"
                       << lastLines(all, kShownNotifications);
            }
            client_->notifications(all.size() + 1, 100);
        }
    }

    // The last `count` lines, one a line, for a failure's report.
    static std::string lastLines(const std::vector<std::string>& lines, size_t count)
    {
        std::string shown;
        for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
            shown += "  " + lines[i] + "\n";
        }
        return shown;
    }
    static constexpr size_t kShownNotifications = 20;

    // The value of a one-line property answer ("pr /X.P=value"), "" for none.
    static std::string valueOf(const std::string& answer)
    {
        const size_t equals = answer.find('=');
        return equals != std::string::npos ? answer.substr(equals + 1) : std::string();
    }

    CoreProcess core_;
    std::unique_ptr<Bx3Client> client_;
};
