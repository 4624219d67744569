#pragma once

#include "Fwp2Protocol.pb.h"
#include "sim/TransactionLog.h"

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// The updater firmware of one emulated I/O board: UDP port 50000 of the
// board's address, one reply datagram (a varint length and a Response)
// from that address and port for every request datagram. It keeps a mode
// (APPLICATION_MODE after boot), the identity record of its seat, a version
// record per firmware file, a package version record and an erase job that
// reports ERASE_IN_PROGRESS for a few polls before ERASE_DONE. A listed
// SetMode is taken at once; SetUid stores the record. Each reply's
// timestamp is its number, counted from 1.
//
// Every datagram in and out is a transaction-log line ("fwp2 IB1 rx 02 22
// 00", "fwp2 IB1 tx ..."), and the requests are kept for the test.
//
// One serving thread, inside the given network namespace (none: the
// caller's).
class BoardUpdater
{
public:
    static constexpr unsigned short kUpdaterPort = 50000;
    // GetEraseStatus polls answered ERASE_IN_PROGRESS after an erase.
    static constexpr unsigned kErasePolls = 3;
    static constexpr unsigned kEraseBlocks = 8;

    struct Faults
    {
        // Reads and logs, answers nothing; the port stays open, so the
        // client waits out its time-out (a closed port is refused at once).
        bool silent = false;
        // Each reply leaves this late.
        unsigned delayMs = 0;
        // Only this many bytes of each reply leave (0: all).
        std::size_t cutAt = 0;
        // The reply's body is bytes no Response decodes from.
        bool undecodable = false;
        // The reply carries a number its enum does not list: the mode (99)
        // or erase status (3) of the member, else the result (7).
        bool unlistedEnum = false;
        // Not empty: every reply is FAILED with this error text.
        std::string failWith;
        // Every reply is FAILED without an error member (failWith wins).
        bool failBare = false;
        // Not empty: item 0 of a firmware list is named this.
        std::string otherFileName;
        // Firmware lists come without items.
        bool emptyList = false;
    };

    // name: the slot ("IB1") in the log lines; log may be null.
    BoardUpdater(std::string name, std::string address, std::string netnsPath, TransactionLog* log,
                 unsigned short port = kUpdaterPort);
    ~BoardUpdater();
    BoardUpdater(const BoardUpdater&) = delete;
    BoardUpdater& operator=(const BoardUpdater&) = delete;

    // False when the namespace cannot be entered or the port not bound.
    bool start();
    void stop();
    void setTransactionLog(TransactionLog* log);

    void setFaults(const Faults& faults);
    Brennix::Fwp2Protocol::Mode getMode() const;
    void setMode(Brennix::Fwp2Protocol::Mode mode);
    Brennix::Uid2::Uid2 getIdentity() const;
    void setIdentity(const Brennix::Uid2::Uid2& identity);
    // Null when the board has no such file.
    std::unique_ptr<Brennix::Uid2::FirmwareVersion> getFirmwareVersion(
        const std::string& file) const;
    void setFirmwareVersion(const std::string& file, const Brennix::Uid2::FirmwareVersion& version);
    Brennix::Uid2::PackageVersion getPackageVersion() const;

    // The request datagrams received, in order.
    std::vector<std::string> getReceived() const;
    bool waitForReceived(std::size_t count, int timeoutMs) const;
    // The port the last request came from (0 before the first).
    unsigned short getLastSenderPort() const;

    // A board in production: its updater boots into PRODUCTION MODE instead
    // of UPDATE MODE, and it may store SetUid records without their device
    // name (as a board whose record area lacks that field would).
    void setBootsIntoProduction(bool production);
    // The mode an Ethernet boot starts the updater in.
    Brennix::Fwp2Protocol::Mode updaterBootMode() const;
    void setDropsDeviceName(bool drops);
    // Not empty: SetUid is refused (FAILED with this error text), nothing stored.
    void setRefusesUid(const std::string& reason);
    // The folder its TFTP server serves (empty: none). EraseFirmware removes
    // the file there, and the end of a firmware-updater update moves each
    // "_stage" file (and its version record) to its plain name.
    void setFlashFolder(const std::string& folder);
    // Called, off the board's lock, when the board is asked for
    // APPLICATION_MODE: it starts its application.
    void setApplicationStarter(std::function<void()> starter);
    // The application image in the flash folder ("cpu_application.bin", as
    // the package names it) is broken: its first byte flipped, or, when
    // there is none, a short erased stub. Asked for APPLICATION_MODE, the
    // board then stays in its updater (UPDATE MODE) until that file holds
    // other bytes (a TFTP upload rewrote it) or the fault is cleared.
    void breakApplication();
    void repairApplication();
    // Whether the application is still broken; a rewritten image mends it.
    bool hasBrokenApplication();
    static constexpr const char* kApplicationFile = "cpu_application.bin";
    // GetMode polls that report FIRMWARE_UPDATER_UPDATE_MODE before the
    // board is back in UPDATE_MODE.
    static constexpr unsigned kUpdaterUpdatePolls = 2;

    // The default identity record of a seat: hardware version V12_AAAA.
    static Brennix::Uid2::Uid2 seatIdentity(unsigned long long partNumber,
                                            const std::string& serialNumber);

private:
    void serve(int fd);
    void handle(int fd, const std::string& datagram, const sockaddr_in& from);
    // Caller holds mutex_.
    void answer(const Brennix::Fwp2Protocol::Command& command,
                Brennix::Fwp2Protocol::Response& response);
    void answerFirmwareVersion(const std::string& file, Brennix::Fwp2Protocol::Response& response);
    void answerEraseStatus(Brennix::Fwp2Protocol::Response& response);
    // Caller holds mutex_.
    void storeIdentity(const Brennix::Uid2::Uid2& identity,
                       Brennix::Fwp2Protocol::Response& response);
    // Caller holds mutex_. True when the application is to be started.
    bool takeModeRequest(Brennix::Fwp2Protocol::Mode mode);
    void answerModeQuery(Brennix::Fwp2Protocol::Response& response);
    void finishUpdaterUpdate();
    void eraseFlashFile(const std::string& file);
    // Caller holds mutex_.
    bool applicationStillBroken();
    std::string encodeReply(Brennix::Fwp2Protocol::Response& response, const Faults& faults) const;
    void logLine(const char* direction, const std::string& bytes);

    const std::string name_;
    const std::string address_;
    const std::string netnsPath_;
    const unsigned short port_;

    // Guards the board's records, the faults, the log pointer and received_.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    TransactionLog* log_;
    Faults faults_;
    Brennix::Fwp2Protocol::Mode mode_ = Brennix::Fwp2Protocol::APPLICATION_MODE;
    Brennix::Uid2::Uid2 identity_;
    std::map<std::string, Brennix::Uid2::FirmwareVersion> files_;
    Brennix::Uid2::PackageVersion package_;
    std::string eraseFile_;
    unsigned erasePollsLeft_ = 0;
    std::uint32_t replies_ = 0;
    std::vector<std::string> received_;
    std::string flashFolder_;
    std::function<void()> applicationStarter_;
    bool applicationBroken_ = false;
    // What the broken image holds; a file with other bytes is a new image.
    std::string brokenImage_;
    bool startApplication_ = false;
    unsigned updaterUpdatePollsLeft_ = 0;
    unsigned short lastSenderPort_ = 0;
    bool bootsIntoProduction_ = false;
    bool dropsDeviceName_ = false;
    std::string refusesUid_;

    int wake_ = -1;
    std::thread thread_;
};

}  // namespace sim
