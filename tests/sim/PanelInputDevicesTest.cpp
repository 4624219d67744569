// The panel program's simulated input devices: records pass whole both ways
// and are logged decoded; torn and oversized chunks are logged and dropped.
#include "sim/PanelInputDevices.h"

#include "runtime/SystemRoot.h"
#include "runtime/hw/DeviceIo.h"
#include "runtime/hw/InputEventRecord.h"
#include "support/WaitTimeout.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using bxr::InputEventRecord;

namespace {

// Packs the records back to back into one chunk. At 16 bytes a record, the two records of a key
// press make 32 bytes.
std::vector<uint8_t> encoded(const std::vector<InputEventRecord>& records)
{
    std::vector<uint8_t> bytes(records.size() * InputEventRecord::kSize);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].encode(bytes.data() + i * InputEventRecord::kSize);
    }
    return bytes;
}

// Holds both ends of one simulated device: program_ is the descriptor the panel program would
// have, device_ the socket of whoever plays the hardware. Both stay -1 until plugIn, which a test
// calls once before it sends anything.
class PanelInputDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root_ = bxr::SystemRoot::get();
        ::unlink((root_ + "/sim/transactions.log").c_str());
        // logLines returns the whole file and knows no mark, so the old log has to be gone before
        // the devices start; otherwise lines of an earlier run would break the exact comparisons.
        devices_ = std::make_unique<sim::PanelInputDevices>(root_);
        ASSERT_TRUE(devices_->start());
    }
    void TearDown() override
    {
        for (int fd : {program_, device_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        devices_.reset();
    }
    void plugIn(const std::string& name)
    {
        program_ = bxr::DeviceIo::current().open(
            bxr::SystemRoot::resolve("/dev/input/" + name).c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(program_, 0);
        // SOCK_SEQPACKET keeps message borders: one send arrives as one chunk, which is what lets
        // the tests speak of torn and oversized chunks at all.
        device_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = sim::PanelInputDevices::socketPath(root_, name);
        // Copies at most one byte less than the field holds; the structure was zeroed above, so
        // the path stays terminated even when it is cut.
        strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::connect(device_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    // One read of fd, empty when nothing came within the time.
    static std::vector<uint8_t> readOnce(int fd, int timeoutMs = kTestWaitMs)
    {
        pollfd p{fd, POLLIN, 0};
        // A timeout gives 0 and a failure -1; both end as the empty result.
        if (::poll(&p, 1, timeoutMs) != 1) {
            return {};
        }
        std::vector<uint8_t> buffer(8192);
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // End of file and a failed read, such as EAGAIN on the non-blocking program_, also shrink
        // the buffer to nothing.
        buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buffer;
    }
    std::vector<std::string> logLines()
    {
        std::ifstream file(root_ + "/sim/transactions.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::string root_;
    std::unique_ptr<sim::PanelInputDevices> devices_;
    int program_ = -1;
    int device_ = -1;
};

TEST_F(PanelInputDevicesTest, RecordsPassWholeAndAreLoggedDecoded)
{
    plugIn("event3");
    const std::vector<uint8_t> press =
        encoded({InputEventRecord::of(1, 706, 1), InputEventRecord::of(0, 0, 0)});
    ASSERT_EQ(::send(device_, press.data(), press.size(), 0), static_cast<ssize_t>(press.size()));
    // Each chunk is read at its far end before the next one goes the other way, which keeps the
    // order of the log lines below fixed.
    EXPECT_EQ(readOnce(program_), press);
    const std::vector<uint8_t> led = encoded({InputEventRecord::of(17, 33, 1)});
    ASSERT_EQ(::write(program_, led.data(), led.size()), static_cast<ssize_t>(led.size()));
    EXPECT_EQ(readOnce(device_), led);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"input /dev/input/event3 key 706 1",
                                                    "input /dev/input/event3 syn",
                                                    "input /dev/input/event3 led 33 1"}));
}

TEST_F(PanelInputDevicesTest, TornAndOversizedChunksAreDroppedWhole)
{
    plugIn("event1");
    // One record and a half: 24 = 16 + 8.
    const std::vector<uint8_t> torn(24, 0);
    // 65 records of 16 bytes make 1040 bytes, a whole multiple of the record size, so this chunk
    // is dropped for its length and not for a torn record.
    const std::vector<uint8_t> tooMany =
        encoded(std::vector<InputEventRecord>(65, InputEventRecord::of(2, 0, 1)));
    // Larger than the relay's own buffer too.
    const std::vector<uint8_t> huge(5000, 0);
    for (const std::vector<uint8_t>* chunk : {&torn, &tooMany, &huge}) {
        ASSERT_EQ(::send(device_, chunk->data(), chunk->size(), 0),
                  static_cast<ssize_t>(chunk->size()));
    }
    const std::vector<uint8_t> step =
        encoded({InputEventRecord::of(2, 0, -1), InputEventRecord::of(0, 0, 0)});
    ASSERT_EQ(::send(device_, step.data(), step.size(), 0), static_cast<ssize_t>(step.size()));
    // Only the whole records arrive.
    EXPECT_EQ(readOnce(program_), step);
    // The drops are logged with their full sizes, even the 5000 bytes, and the devices go on
    // working after them.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"input /dev/input/event1 dropped 24 bytes",
                                                    "input /dev/input/event1 dropped 1040 bytes",
                                                    "input /dev/input/event1 dropped 5000 bytes",
                                                    "input /dev/input/event1 rel 0 -1",
                                                    "input /dev/input/event1 syn"}));
}

}  // namespace
