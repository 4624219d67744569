/*
 * Tests Buzzer directly: init() opens the input device, asks its name and keeps it only if the
 * name is exactly "beeper"; beep() then writes a tone event and a sync event. FakeDeviceIo plays
 * the device and records opens, requests, writes and closes, while LogCapture reads the messages
 * logged on the way. Most tests set up the device with deviceNamed(), run init() and then look at
 * these records. Without a usable device a beep counts as done and returns 0; a failed write
 * returns -1.
 */
#include "app/Buzzer.h"

#include "LogCapture.h"
#include "runtime/SystemRoot.h"
#include "support/FakeDeviceIo.h"

#include <fcntl.h>
#include <linux/input.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An input_event without its time, which events() checks to be zero before dropping it.
struct Event
{
    int type;
    int code;
    int value;
};

// Reads back what the beeper received, as the kernel would.
std::vector<Event> events(const FakeDeviceIo& io)
{
    std::vector<Event> result;
    for (const FakeDeviceIo::Write& w : io.writes()) {
        EXPECT_EQ(w.bytes.size(), sizeof(struct input_event));
        // EXPECT_EQ lets the function go on, so a write of the wrong size is skipped here; the
        // memcpy below would otherwise read past a short one.
        if (w.bytes.size() != sizeof(struct input_event)) {
            continue;
        }
        struct input_event event;
        memcpy(&event, w.bytes.data(), sizeof(event));
        EXPECT_EQ(event.time.tv_sec, 0);
        EXPECT_EQ(event.time.tv_usec, 0);
        result.push_back({event.type, event.code, event.value});
    }
    return result;
}

class BuzzerTest : public ::testing::Test
{
protected:
    BuzzerTest() : path_(bxr::SystemRoot::resolve("/dev/input/event0")) {}

    // A device at the beeper's path that answers the name request with `name`
    // (the kernel copies at most the buffer's size and adds no terminator then).
    void deviceNamed(const std::string& name)
    {
        io_.addNode(path_);
        io_.onIoctl([name](const FakeDeviceIo::Ioctl& call, void* argument) {
            // The buffer size is part of the request number, so type and number are compared
            // alone; that answers a name request of any size.
            if (_IOC_TYPE(call.request) != 'E' || _IOC_NR(call.request) != 0x06) {
                errno = ENOTTY;
                return -1;
            }
            const size_t room = _IOC_SIZE(call.request);
            // The length counts the terminator if it fits. With room for 10, "beeper" gives 7: six
            // letters are copied and the terminator added. "beeperbeeper" gives 10: ten letters
            // and no terminator.
            const size_t length = std::min(room, name.size() + 1);
            memcpy(argument, name.c_str(), std::min(length, name.size()));
            if (length > name.size()) {
                static_cast<char*>(argument)[name.size()] = '\0';
            }
            return static_cast<int>(length);
        });
    }

    std::string path_;
    LogCapture log_;
    FakeDeviceIo io_;
};

TEST_F(BuzzerTest, OpensTheBeeperWriteOnlyAndAsksForItsName)
{
    deviceNamed("beeper");
    Buzzer buzzer;

    buzzer.init();

    EXPECT_TRUE(buzzer.isUsable());
    ASSERT_EQ(io_.opens().size(), 1u);
    EXPECT_EQ(io_.opens()[0].path, path_);
    EXPECT_EQ(io_.opens()[0].flags & O_ACCMODE, O_WRONLY);
    EXPECT_NE(io_.opens()[0].flags & O_NONBLOCK, 0);
    ASSERT_EQ(io_.ioctls().size(), 1u);
    EXPECT_EQ(io_.ioctls()[0].request, EVIOCGNAME(Buzzer::kNameBufferSize));
    EXPECT_EQ(log_.count("Buzzer"), 0);
}

TEST_F(BuzzerTest, BeepSendsTheToneThenASyncInThePlatformsEventLayout)
{
    deviceNamed("beeper");
    Buzzer buzzer;
    buzzer.init();

    EXPECT_EQ(buzzer.beep(true), 0);
    EXPECT_EQ(buzzer.beep(false), 0);

    const std::vector<Event> seen = events(io_);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].type, EV_SND);
    EXPECT_EQ(seen[0].code, SND_BELL);
    EXPECT_EQ(seen[0].value, 1);
    EXPECT_EQ(seen[1].type, EV_SYN);
    EXPECT_EQ(seen[1].code, 0);
    EXPECT_EQ(seen[1].value, 0);
    EXPECT_EQ(seen[2].type, EV_SND);
    EXPECT_EQ(seen[2].value, 0);
    EXPECT_EQ(seen[3].type, EV_SYN);
}

TEST_F(BuzzerTest, OtherDevicesAreRejectedAndClosed)
{
    // Near misses: an unrelated name, one letter short, one letter more, the name twice, and
    // another case. A comparison by prefix or without case would let some of them through.
    const char* names[] = {"keyboard", "beepe", "beeper2", "beeperbeeper", "Beeper"};
    for (const char* name : names) {
        io_.clear();
        deviceNamed(name);
        Buzzer buzzer;
        buzzer.init();

        EXPECT_FALSE(buzzer.isUsable()) << name;
        EXPECT_EQ(io_.events().back(), "close " + path_) << name;
        EXPECT_EQ(buzzer.beep(true), 0) << name;
        EXPECT_TRUE(io_.writes().empty()) << name;
    }
    EXPECT_EQ(log_.count("Device name mismatch: "), 5);
    // The count matches parts of a line, and of the five names only "beeperbeeper" contains
    // "beeperbee". It holds whether the logged name is cut there or goes on.
    EXPECT_EQ(log_.count("Device name mismatch: beeperbee"), 1);
}

TEST_F(BuzzerTest, MissingDeviceIsLoggedAndBeepsAreSkipped)
{
    // No node was added to the fake, so the open itself fails, and the logged text is the one for
    // ENOENT.
    Buzzer buzzer;

    buzzer.init();

    EXPECT_FALSE(buzzer.isUsable());
    EXPECT_EQ(buzzer.beep(true), 0);
    EXPECT_EQ(buzzer.beep(false), 0);
    EXPECT_TRUE(io_.writes().empty());
    EXPECT_EQ(log_.count("Opening input device failed with error No such file or directory"), 1);
}

TEST_F(BuzzerTest, UnreadableNameClosesTheDevice)
{
    io_.addNode(path_);
    io_.onIoctl([](const FakeDeviceIo::Ioctl&, void*) {
        errno = ENOTTY;
        return -1;
    });
    Buzzer buzzer;

    buzzer.init();

    EXPECT_FALSE(buzzer.isUsable());
    EXPECT_EQ(io_.events().back(), "close " + path_);
    EXPECT_EQ(log_.count("Reading device name failed with error"), 1);
}

TEST_F(BuzzerTest, FailedWriteIsLoggedAndReported)
{
    deviceNamed("beeper");
    Buzzer buzzer;
    buzzer.init();
    // Set after init(), so the device is already accepted and the first tone event is what fails.
    io_.onWrite([](const FakeDeviceIo::Write&) -> ssize_t {
        errno = EIO;
        return -1;
    });

    EXPECT_EQ(buzzer.beep(true), -1);
    EXPECT_EQ(io_.writes().size(), 1u);  // no sync after a failed tone event
    EXPECT_EQ(log_.count("Beep failed with error Input/output error"), 1);
}

TEST_F(BuzzerTest, EmitIgnoresDescriptorsThatAreNotPositive)
{
    // Descriptor 0 is treated like -1: nothing is written and the answer is still 0, the same as
    // for success.
    EXPECT_EQ(Buzzer::emit(0, EV_SND, SND_BELL, 1), 0);
    EXPECT_EQ(Buzzer::emit(-1, EV_SND, SND_BELL, 1), 0);
    EXPECT_TRUE(io_.writes().empty());
}

TEST_F(BuzzerTest, DestroyingTheBuzzerClosesTheDevice)
{
    deviceNamed("beeper");
    {
        // The inner block ends the buzzer before the last event is checked.
        Buzzer buzzer;
        buzzer.init();
    }
    EXPECT_EQ(io_.events().back(), "close " + path_);
}

}  // namespace
