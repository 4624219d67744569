// The terminal tool of the simulated panel (build/sim/panel) against device
// ends of the test's own: what is typed reaches the panel program's devices
// while the terminal has not yet taken what the tool prints, and the LEDs it
// shows at last are the LEDs as they are.
#include "runtime/hw/InputEventRecord.h"
#include "sim/PanelInputDevices.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitTimeout.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using bxr::InputEventRecord;

// Named: the test files of this suite share a translation unit.
namespace panel_tool {

// The devices in the order the tool connects to them.
constexpr const char* kDevices[] = {"event1", "event3", "event4", "event5", "keyboard"};
constexpr size_t kPanel0 = 1;
constexpr size_t kPanel2 = 3;
// The least a pipe holds: a page.
constexpr int kPipeSize = 4096;

// Whether a thread of the process sleeps in a write to its standard
// output, as /proc shows it ("<number> 0x1 ..." in the thread's syscall
// file): the terminal takes nothing and the tool has more to print.
bool blockedWritingOutput(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream file(task.path() / "syscall");
        std::string number;
        std::string fd;
        if (file >> number >> fd && number == std::to_string(SYS_write) && fd == "0x1") {
            return true;
        }
    }
    return false;
}

// Whether /proc shows the process's system calls to this process: a
// kernel without the file, or ptrace rules that forbid tracing the process,
// leave it unreadable.
bool systemCallsReadable(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    return static_cast<bool>(file >> first);
}

int listenAt(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 1) != 0) {
        return -1;
    }
    return fd;
}

bool readable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
}

std::vector<uint8_t> encoded(const std::vector<InputEventRecord>& records)
{
    std::vector<uint8_t> bytes(records.size() * InputEventRecord::kSize);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].encode(bytes.data() + i * InputEventRecord::kSize);
    }
    return bytes;
}

class PanelToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(sandbox_.path().empty());
        std::filesystem::create_directories(sandbox_.file("sim"));
        for (size_t i = 0; i < devices_.size(); ++i) {
            listeners_[i] =
                listenAt(sim::PanelInputDevices::socketPath(sandbox_.path(), kDevices[i]));
            ASSERT_GE(listeners_[i], 0) << kDevices[i];
        }
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {input_, output_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        for (size_t i = 0; i < devices_.size(); ++i) {
            for (int fd : {listeners_[i], devices_[i]}) {
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        }
    }

    // The tool on the sandbox, its output a pipe of one page that the test
    // reads only when it says so; then the devices it connected to.
    void start()
    {
        int in[2];
        int out[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ASSERT_GE(::fcntl(out[0], F_SETPIPE_SZ, kPipeSize), kPipeSize);
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::execl(ZARN_PANEL_TOOL_PATH, "panel", sandbox_.path().c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        for (size_t i = 0; i < devices_.size(); ++i) {
            ASSERT_TRUE(readable(listeners_[i], kTestWaitMs)) << kDevices[i];
            devices_[i] = ::accept4(listeners_[i], nullptr, nullptr, SOCK_CLOEXEC);
            ASSERT_GE(devices_[i], 0) << kDevices[i];
        }
    }
    // The LED record of panel 0's LED, sent as the panel program sends it;
    // false when the tool's end holds no more for now.
    bool led(int number, int value)
    {
        const std::vector<uint8_t> bytes = encoded({InputEventRecord::of(
            InputEventRecord::kTypeLed, static_cast<uint16_t>(number), value)});
        return ::send(devices_[kPanel0], bytes.data(), bytes.size(), MSG_DONTWAIT) ==
               static_cast<ssize_t>(bytes.size());
    }
    // The first key record that comes on the device, "" when none came.
    std::string keyOn(size_t device)
    {
        while (readable(devices_[device], kTestWaitMs)) {
            uint8_t buffer[64 * InputEventRecord::kSize];
            const ssize_t n = ::recv(devices_[device], buffer, sizeof(buffer), 0);
            if (n <= 0) {
                return "";
            }
            for (ssize_t at = 0; at + 16 <= n; at += 16) {
                const InputEventRecord record = InputEventRecord::decode(buffer + at);
                if (record.type == InputEventRecord::kTypeKey) {
                    return record.describe();
                }
            }
        }
        return "";
    }
    // Ends the input and reads the output until the tool ends; its status.
    int finish(std::string* printed)
    {
        ::close(input_);
        input_ = -1;
        const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < deadline && readable(output_, kTestWaitMs)) {
            const ssize_t n = ::read(output_, buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            printed->append(buffer, static_cast<size_t>(n));
        }
        int status = -1;
        if (::waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
        }
        return status;
    }

    TemporaryDirectory sandbox_;
    std::array<int, std::size(kDevices)> listeners_{-1, -1, -1, -1, -1};
    std::array<int, std::size(kDevices)> devices_{-1, -1, -1, -1, -1};
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

TEST_F(PanelToolTest, ATypedLineReachesThePanelWhileTheLedsWaitForTheTerminal)
{
    ASSERT_NO_FATAL_FAILURE(start());
    if (!systemCallsReadable(pid_)) {
        GTEST_SKIP() << "/proc/" << pid_
                     << "/syscall cannot be read here (no such file, or ptrace rules forbid it): "
                        "the test cannot see the tool's blocked write";
    }
    // LED changes until the terminal takes no more of what the tool
    // prints, then some more for it to print.
    const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
    int value = 0;
    while (!blockedWritingOutput(pid_) && std::chrono::steady_clock::now() < deadline) {
        if (led(1, value)) {
            value = 1 - value;
        } else {
            // The tool's end is full for now: until it reads again, looking
            // every 10 ms whether its output is held up meanwhile.
            pollfd room{devices_[kPanel0], POLLOUT, 0};
            ::poll(&room, 1, 10);
        }
    }
    ASSERT_TRUE(blockedWritingOutput(pid_));
    for (int i = 0; i < 20; ++i) {
        led(1, i % 2);
    }
    ASSERT_TRUE(led(1, 0));
    ASSERT_TRUE(led(2, 1));

    const std::string typed = "d12 take\n";
    ASSERT_EQ(::write(input_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    // Destination 12 is button 4 of panel 2; TAKE button 33 of panel 0.
    EXPECT_EQ(keyOn(kPanel2), "key 707 1");
    EXPECT_EQ(keyOn(kPanel0), "key 736 1");
    EXPECT_TRUE(blockedWritingOutput(pid_));

    std::string printed;
    const int status = finish(&printed);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The last LEDs shown are those of the last records.
    const size_t last = printed.rfind("LEDs:");
    ASSERT_NE(last, std::string::npos) << printed;
    EXPECT_EQ(printed.substr(last), "LEDs: s2\r\n");
    EXPECT_NE(printed.find("d12 take"), std::string::npos);
}

}  // namespace panel_tool
