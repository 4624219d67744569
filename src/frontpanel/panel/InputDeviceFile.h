#pragma once

#include "runtime/hw/InputEventRecord.h"

#include <QByteArray>
#include <QString>

class QObject;
class QSocketNotifier;

#include <vector>

// One input event device of the panel, opened non-blocking through the
// runtime's device-file door under the system root, so that neither a test
// nor the simulation ever reaches a host input device. Owns its descriptor.
class InputDeviceFile
{
public:
    // Up to this many records per read: a burst is handled in one callback.
    static constexpr size_t kMaxRecords = 64;

    // role completes the debug line "Opened <path> as <role>".
    InputDeviceFile(const QString& systemPath, bool writable, const char* role);
    ~InputDeviceFile();
    InputDeviceFile(const InputDeviceFile&) = delete;
    InputDeviceFile& operator=(const InputDeviceFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // A read notifier on the device, a child of owner; null when the
    // device is not open.
    QSocketNotifier* createNotifier(QObject* owner) const;

    // The records of one read; false for a failed read and for one that is
    // not whole records, whose bytes are then dropped undecoded.
    bool readRecords(std::vector<bxr::InputEventRecord>* records);
    // A record the device does not take is logged when that starts and
    // when it ends.
    void writeRecord(const bxr::InputEventRecord& record);

private:
    QByteArray role_;
    int fd_ = -1;
    bool writeFailing_ = false;
};
