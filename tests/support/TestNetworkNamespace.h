#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A network namespace of the test's own, with loopback up, held open by a
// child process for as long as the object lives. Its namespace file is
// "/proc/<pid>/ns/net": no mount and nothing of the host is touched.
class TestNetworkNamespace
{
public:
    TestNetworkNamespace();
    ~TestNetworkNamespace();
    TestNetworkNamespace(const TestNetworkNamespace&) = delete;
    TestNetworkNamespace& operator=(const TestNetworkNamespace&) = delete;

    bool isReady() const { return pid_ > 0; }
    const char* getPath() const { return path_.c_str(); }

    // Runs the function on a thread of its own that has entered the
    // namespace (the caller's thread stays where it is) and waits for it.
    // False when the namespace could not be entered.
    bool runInside(const std::function<void()>& function) const;

    // Puts a further IPv4 address with its prefix on the namespace's
    // loopback. On loopback the whole prefix is local: with 172.16.255.254
    // and 16 every board address of the control network can be served.
    bool addLoopbackAddress(const char* address, unsigned int prefixLength) const;

    // The machine's "ip" with these arguments, run inside the namespace (an
    // argument vector, no shell); true on exit status 0.
    bool ip(const std::vector<std::string>& arguments) const;
    // A veth pair: `name` here, `peerName` in the peer namespace, both up.
    bool addVethPair(const char* name, const TestNetworkNamespace& peer,
                     const char* peerName) const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int holdFd_ = -1;
    std::string path_;
};

// Runs the function on a thread of its own and waits for it: for calls that
// move their thread into another namespace.
void runOnOwnThread(const std::function<void()>& function);

// As TestNetworkNamespace::runInside and ip, for a namespace given by its
// file (another process's "/proc/<pid>/ns/net").
bool runInsideNetwork(const std::string& namespacePath, const std::function<void()>& function);
bool runIp(const std::string& namespacePath, const std::vector<std::string>& arguments);

// The calling thread's network namespace ("net:[<inode>]"): what a test
// compares to see that a call left its thread where it was.
std::string threadNetwork();
