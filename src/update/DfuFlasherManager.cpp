/*
 * Runs stm32flash as a child process on one serial port, for one holder at a time. A caller gets a
 * flasher from acquireDfuFlasher, which waits until the previous holder's last shared pointer is
 * gone. The flasher's write, getCpuInfo and startExecution each build an argument list and pass it
 * to run, which starts the program, polls it up to a deadline and reduces its end to 0 or 1.
 */
#include "update/DfuFlasherManager.h"

#include "runtime/LockGuard.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

constexpr std::size_t kMaxAddressDigits = 8;
constexpr std::chrono::milliseconds kExitPoll{20};

// The largest length needs eight digits and the terminator, which fill the buffer exactly.
std::string hexLength(uint32_t length)
{
    char digits[sizeof(uint32_t) * 2 + 1];
    std::snprintf(digits, sizeof(digits), "%x", length);
    return digits;
}

}  // namespace

DfuFlasherManager::DfuFlasher::DfuFlasher(const char* devicePath,
                                          std::chrono::milliseconds graceTime)
    : devicePath_(devicePath), graceTime_(graceTime)
{
    process_.setRedierctToDevNull(true);
    // The flasher is its task's: it must not outlive a killed daemon.
    process_.setKillOnParentExit(true);
}

DfuFlasherManager::DfuFlasher::~DfuFlasher() = default;

// "0x08000000" passes; "0x", "0X1" and the nine digits of "0x123456789" do not.
bool DfuFlasherManager::DfuFlasher::isValidStartAddress(const std::string& startAddress)
{
    // The text goes into stm32flash's range argument unchanged.
    if (startAddress.size() < 3 || startAddress.size() > 2 + kMaxAddressDigits ||
        startAddress.compare(0, 2, "0x") != 0) {
        return false;
    }
    for (std::size_t i = 2; i < startAddress.size(); ++i) {
        // isxdigit is undefined for negative values, which a plain char can hold, hence the cast.
        if (!std::isxdigit(static_cast<unsigned char>(startAddress[i]))) {
            return false;
        }
    }
    return true;
}

ErrorCode DfuFlasherManager::DfuFlasher::write(const std::string& imagePath,
                                               const std::string& startAddress, uint32_t length,
                                               bool verify)
{
    if (!isValidStartAddress(startAddress)) {
        return ErrorCode(1);
    }
    std::vector<std::string> arguments = {"stm32flash", "-b", kBaudRate};
    if (verify) {
        arguments.push_back("-v");
    }
    // Start "0x8000000" and length 65536 give the range "0x8000000:0x10000".
    const std::vector<std::string> rest = {"-S", startAddress + ":0x" + hexLength(length), "-w",
                                           imagePath, devicePath_};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return run(arguments, length);
}

ErrorCode DfuFlasherManager::DfuFlasher::getCpuInfo()
{
    // Length 0 leaves the grace time alone as the limit, here and in startExecution.
    return run({"stm32flash", "-b", kBaudRate, devicePath_}, 0);
}

ErrorCode DfuFlasherManager::DfuFlasher::startExecution()
{
    return run({"stm32flash", "-g", "0x0", "-b", kBaudRate, devicePath_}, 0);
}

ErrorCode DfuFlasherManager::DfuFlasher::run(const std::vector<std::string>& arguments,
                                             uint32_t imageLength)
{
    // The pointers borrow the strings of arguments, which must stay unchanged while argv is in
    // use; the null marks the end of the list.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (process_.start(kProgram, argv.data()) != 0) {
        return ErrorCode(1);
    }
    // Written and, at most, read back once more: three line times leave room.
    const auto lineTime =
        std::chrono::milliseconds(static_cast<uint64_t>(imageLength) * 1000u / kLineBytesPerSecond);
    // For 104730 bytes lineTime is 10000 ms, so the limit is 30 s plus the grace time. The product
    // is 64 bits wide because 32 bits would overflow from 4294968 bytes on.
    const auto deadline = std::chrono::steady_clock::now() + 3 * lineTime + graceTime_;
    // Asked before the deadline, so a program that ended during the last sleep is still judged by
    // its exit status.
    while (!process_.hasExited()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            process_.sendSignal(SIGKILL);
            // Only reaps it: the flash failed either way.
            (void)process_.waitForExit();
            return ErrorCode(1);
        }
        std::this_thread::sleep_for(kExitPoll);
    }
    return ErrorCode(process_.getLastExitStatus() == 0 ? 0u : 1u);
}

DfuFlasherManager::DfuFlasherManager(const char* devicePath, std::chrono::milliseconds graceTime)
    : devicePath_(devicePath), graceTime_(graceTime)
{}

DfuFlasherManager::~DfuFlasherManager() = default;

std::shared_ptr<DfuFlasherManager::DfuFlasher> DfuFlasherManager::acquireDfuFlasher()
{
    // The mutex stays held during the wait, so further callers queue on it. The deleter must
    // therefore not take it, or the holder could never release the port. It posts only after the
    // delete, when the old flasher's process object is gone, and it keeps a bare pointer to the
    // semaphore: this manager must outlive the flashers it hands out.
    LockGuard guard(mutex_);
    semaphore_.wait();
    Semaphore* semaphore = &semaphore_;
    return std::shared_ptr<DfuFlasher>(new DfuFlasher(devicePath_, graceTime_),
                                       [semaphore](DfuFlasher* flasher) {
                                           delete flasher;
                                           semaphore->post();
                                       });
}
