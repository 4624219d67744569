#include "frontpanel/panel/InputDeviceFile.h"

#include "runtime/SystemRoot.h"
#include "runtime/hw/DeviceIo.h"

#include <fcntl.h>

#include <QFile>
#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

using bxr::InputEventRecord;

InputDeviceFile::InputDeviceFile(const QString& systemPath, bool writable, const char* role)
    : role_(role)
{
    const QByteArray path = QFile::encodeName(systemPath);
    const std::string resolved = bxr::SystemRoot::resolve(path.toStdString());
    const int flags = (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    fd_ = bxr::DeviceIo::current().open(resolved.c_str(), flags);
    if (fd_ < 0) {
        qWarning("Cannot open %s: %s", path.constData(), strerror(errno));
        return;
    }
    qDebug("Opened %s as %s", path.constData(), role);
}

InputDeviceFile::~InputDeviceFile()
{
    // 0 is a descriptor like any other.
    if (fd_ >= 0) {
        bxr::DeviceIo::current().close(fd_);
    }
}

QSocketNotifier* InputDeviceFile::createNotifier(QObject* owner) const
{
    return fd_ >= 0 ? new QSocketNotifier(fd_, QSocketNotifier::Read, owner) : nullptr;
}

bool InputDeviceFile::readRecords(std::vector<InputEventRecord>* records)
{
    records->clear();
    if (fd_ < 0) {
        return false;
    }
    // One byte more than whole records can fill: a device that keeps record
    // boundaries shows an oversized record by filling it.
    uint8_t buffer[kMaxRecords * InputEventRecord::kSize + 1];
    const ssize_t length = bxr::DeviceIo::current().read(fd_, buffer, sizeof(buffer));
    if (length <= 0 || static_cast<size_t>(length) > kMaxRecords * InputEventRecord::kSize ||
        static_cast<size_t>(length) % InputEventRecord::kSize != 0) {
        return false;
    }
    for (size_t offset = 0; offset < static_cast<size_t>(length);
         offset += InputEventRecord::kSize) {
        records->push_back(InputEventRecord::decode(buffer + offset));
    }
    return true;
}

void InputDeviceFile::writeRecord(const InputEventRecord& record)
{
    if (fd_ < 0) {
        return;
    }
    uint8_t bytes[InputEventRecord::kSize];
    record.encode(bytes);
    // A panel that does not take the record shows the old state: said once
    // when the writes start failing and once when they work again.
    const ssize_t written = bxr::DeviceIo::current().write(fd_, bytes, sizeof(bytes));
    const bool failed = written != static_cast<ssize_t>(sizeof(bytes));
    if (failed && !writeFailing_) {
        qWarning("Cannot write to %s: %s", role_.constData(),
                 written < 0 ? strerror(errno) : "short write");
    } else if (!failed && writeFailing_) {
        qWarning("%s takes its writes again", role_.constData());
    }
    writeFailing_ = failed;
}
