#pragma once

#include "DaemonSession.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// tftpd-hpa's transfers to the emulated boards time out inside a user
// namespace (unshare -r): a test whose task sends or fetches images runs
// only as real root, as tools/test runs the suite. Empty when they can run
// here, else the reason for the skip.
inline std::string whyBoardTransfersCannotRun()
{
    std::ifstream map("/proc/self/uid_map");
    unsigned long long inside = 0, outside = 0, count = 0;
    if (!(map >> inside >> outside >> count) || inside != 0 || outside != 0 ||
        count != 4294967295ULL) {
        return "in a user namespace, where tftpd-hpa's transfers time out; run as root under "
               "unshare -n (tools/test does)";
    }
    return "";
}

// A session with the boards at the table's addresses, as tools/run starts
// the daemon: where the update engine reaches them.
class BoardTransferSession : public DaemonSession
{
protected:
    void startAtTableAddresses()
    {
        std::vector<std::string> arguments = core_.defaultArguments();
        arguments.erase(std::remove(arguments.begin(), arguments.end(), "--boardemu"),
                        arguments.end());
        ASSERT_TRUE(core_.startWith(arguments));
        ASSERT_TRUE(core_.waitForPort()) << core_.output();
        client_ = std::make_unique<Bx3Client>(core_.connect());
        ASSERT_TRUE(client_->isConnected());
    }
};
