#pragma once

#include "runtime/hw/DeviceIo.h"
#include "runtime/hw/InputEventRecord.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

// The panel's input devices behind the device-file door: each registered
// system path opens as one end of a record socket pair, whose other end the
// test holds as the device. Other paths fail with ENOENT. Installs itself;
// destroying it puts the kernel door back.
class InputDevicesDouble : public bxr::DeviceIo
{
public:
    InputDevicesDouble();
    ~InputDevicesDouble() override;
    InputDevicesDouble(const InputDevicesDouble&) = delete;
    InputDevicesDouble& operator=(const InputDevicesDouble&) = delete;

    // The device at the path, e.g. "/dev/input/event3".
    void add(const std::string& systemPath);
    // The next open of the path gets descriptor 0 (standard input, kept
    // aside and put back by the destructor).
    void openAsDescriptorZero(const std::string& systemPath);
    bool isOpen(const std::string& systemPath) const;
    // Whether the program has read everything sent to the device.
    bool isDrained(const std::string& systemPath);

    // Raw bytes as one record of the device.
    void sendBytes(const std::string& systemPath, const std::vector<uint8_t>& bytes);
    void send(const std::string& systemPath, const std::vector<bxr::InputEventRecord>& records);
    void sendKey(const std::string& systemPath, int code, int value);
    // What the program wrote to the device since the last call.
    std::vector<bxr::InputEventRecord> takeWritten(const std::string& systemPath);

    int open(const char* path, int flags) override;
    int close(int fd) override;
    ssize_t read(int fd, void* buffer, size_t length) override;
    ssize_t write(int fd, const void* data, size_t length) override;
    int ioctlValue(int fd, unsigned long request, unsigned long value) override;
    int ioctlPointer(int fd, unsigned long request, void* argument) override;

private:
    struct Device
    {
        int programEnd = -1;
        int deviceEnd = -1;
        bool asZero = false;
        int openFd = -1;
    };
    Device& device(const std::string& systemPath);

    std::map<std::string, Device> devices_;
    int savedStdin_ = -1;
};
