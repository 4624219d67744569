#pragma once

// The stand-in AV-over-IP server in a network namespace of the test's own, on
// a free port, with its transaction log read back line by line. Whatever
// connects to it must be started inside the namespace (inside()).
#include "runtime/SystemRoot.h"
#include "sim/AvOverIpServer.h"
#include "sim/TransactionLog.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class ServerFixture : public ::testing::Test
{
protected:
    using Lines = std::vector<std::string>;

    ServerFixture() : log_(freshLogPath()), server_(log_) {}

    void SetUp() override
    {
        ASSERT_TRUE(network_.isReady());
        bool started = false;
        ASSERT_TRUE(network_.runInside([&] { started = server_.start(0); }));
        ASSERT_TRUE(started);
    }
    void TearDown() override { server_.stop(); }

    std::string url() const
    {
        return "ws://127.0.0.1:" + std::to_string(server_.getPort()) + "/api";
    }
    void inside(const std::function<void()>& work) { ASSERT_TRUE(network_.runInside(work)); }

    // The server's lines of the transaction log ("avx ..."), in order.
    Lines frames() const
    {
        std::ifstream in(log_.getPath());
        Lines lines;
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 4, "avx ") == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    size_t countFrames(const std::string& line) const
    {
        const Lines all = frames();
        return static_cast<size_t>(std::count(all.begin(), all.end(), line));
    }
    // True once the line is in the log `count` times.
    bool waitForFrame(const std::string& line, size_t count = 1,
                      std::chrono::milliseconds timeout = kWaitTimeout) const
    {
        return waitUntil([&] { return countFrames(line) >= count; }, timeout);
    }
    // True once the server holds `count` open connections.
    bool waitForConnections(size_t count, std::chrono::milliseconds timeout = kWaitTimeout) const
    {
        return waitUntil([&] { return server_.getConnectionCount() == count; }, timeout);
    }
    // The frames from the first that equals `from`, for order checks.
    Lines framesFrom(const std::string& from) const
    {
        const Lines all = frames();
        const auto first = std::find(all.begin(), all.end(), from);
        return Lines(first, all.end());
    }

    // A log of each test's own, also when one process runs several.
    static std::string freshLogPath()
    {
        static int count = 0;
        const std::string directory = bxr::SystemRoot::resolve("/sim");
        std::filesystem::create_directories(directory);
        return directory + "/avx-" + std::to_string(++count) + ".log";
    }

    static constexpr const char* kHandshakeRx = "avx rx require blueriver_api 3.1.0.0";
    static constexpr const char* kHandshakeTx =
        R"(avx tx {"status":"SUCCESS","result":null,"request_id":null,"error":null})";

    TestNetworkNamespace network_;
    sim::TransactionLog log_;
    sim::AvOverIpServer server_;
};
