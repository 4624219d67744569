#pragma once

#include "runtime/hw/DeviceIo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// A kernel stand-in for driver tests. It records every device-file call with a
// copy of what was handed to the kernel (the bytes behind a pointer argument,
// the messages of I2C_RDWR, the records of SPI_IOC_MESSAGE) and lets the test
// answer each ioctl. Opened nodes are harmless real descriptors (eventfds), so
// nothing that slips past the seam can reach a device.
//
// Constructing one installs it; destroying it puts the kernel back.
class FakeDeviceIo : public bxr::DeviceIo
{
public:
    struct I2cMessage
    {
        uint16_t addr;
        uint16_t flags;
        uint16_t len;
        bool bufferIsNull;
        std::vector<uint8_t> bytes;  // what a write message carries
    };

    struct SpiRecord
    {
        std::vector<uint8_t> raw;  // the 32-byte kernel record as handed over
        uint64_t txBuf;
        uint64_t rxBuf;
        uint32_t len;
        uint32_t speedHz;
        uint8_t bitsPerWord;
        std::vector<uint8_t> tx;  // the bytes behind tx_buf (empty when null)
    };

    struct Ioctl
    {
        std::string path;
        uint32_t request;
        bool byPointer;
        unsigned long value;         // by value
        std::vector<uint8_t> bytes;  // by pointer: the _IOC_SIZE bytes handed over
        std::vector<I2cMessage> i2c;
        std::vector<SpiRecord> spi;
    };

    struct Open
    {
        std::string path;
        int flags;
    };

    struct Write
    {
        std::string path;
        std::vector<uint8_t> bytes;
    };

    // Answers one ioctl: the result (set errno yourself for -1). For a pointer
    // argument, `argument` is the caller's memory, to be filled for reads.
    using Handler = std::function<int(const Ioctl& call, void* argument)>;
    // Answers one write: the count to return (set errno yourself for -1).
    using WriteHandler = std::function<ssize_t(const Write& write)>;

    FakeDeviceIo();
    ~FakeDeviceIo() override;

    // Paths that open() accepts; any other path fails with ENOENT.
    void addNode(const std::string& path);
    void onIoctl(Handler handler);
    // Without a handler every write takes all its bytes.
    void onWrite(WriteHandler handler);

    std::vector<Ioctl> ioctls() const;
    std::vector<Open> opens() const;          // every open tried, with its flags
    std::vector<Write> writes() const;        // every write to an open node
    std::vector<std::string> events() const;  // "open <path>", "ioctl <req>", "close <path>", ...
    void note(const std::string& event);      // lets test doubles add to the same sequence
    void clear();

    int open(const char* path, int flags) override;
    int close(int fd) override;
    ssize_t read(int fd, void* buffer, size_t length) override;
    ssize_t write(int fd, const void* data, size_t length) override;
    int ioctlValue(int fd, unsigned long request, unsigned long value) override;
    int ioctlPointer(int fd, unsigned long request, void* argument) override;

private:
    // The node an open descriptor stands for; false (errno EBADF) for any
    // other descriptor. The caller holds mutex_.
    bool findNode(int fd, std::string& path) const;
    // The path, request and argument kind of an ioctl on an open node.
    bool startIoctl(int fd, unsigned long request, bool byPointer, Ioctl& call);
    int answer(const Ioctl& call, void* argument);

    mutable std::mutex mutex_;
    std::set<std::string> nodes_;
    std::map<int, std::string> open_;
    Handler handler_;
    WriteHandler writeHandler_;
    std::vector<Ioctl> ioctls_;
    std::vector<Open> opens_;
    std::vector<Write> writes_;
    std::vector<std::string> events_;
};
