/*
 * Moves bytes between one device and the command buffer, with two separate ways out.
 * processIncomingData reads once and hands the bytes on inside a MessageBatch. Coordinator output
 * goes through queueOutput into backlog_, which the Writer thread swaps into writing_ and writes
 * without the lock; flushOutput only reports whether the backlog has room, and roomFree_ signals
 * when it has room again. sendResponse bypasses the writer. outputMutex_ guards the buffers and
 * the room flags, and leaveCoordinator has to run before device_ is destroyed.
 */
#include "protocol/FdProtocolClient.h"

#include "protocol/CommandBufferInterface.h"
#include "protocol/MessageBatch.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/ProtocolPersonalityFactory.h"
#include "runtime/CpuLog.h"
#include "runtime/FileDescriptorReadWrite.h"
#include "runtime/Log.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

Log* FdProtocolClient::log = nullptr;

FdProtocolClient::FdProtocolClient(ProtocolType type, const char* clientName)
    : ProtocolClient(ProtocolPersonalityFactory::build(type), clientName)
{}

FdProtocolClient::~FdProtocolClient()
{
    leaveCoordinator();
}

void FdProtocolClient::leaveCoordinator()
{
    if (messageCoordinatorInstance != nullptr) {
        messageCoordinatorInstance->removeActiveClient(this);
    }
    // Taken out under the lock but stopped outside it: Writer::stop locks outputMutex_ itself, and
    // the thread needs it to leave its wait.
    std::unique_ptr<Writer> writer;
    {
        std::lock_guard<std::mutex> guard(outputMutex_);
        writer.swap(writer_);
    }
    if (writer) {
        writer->stop();
    }
}

void FdProtocolClient::queueOutput(const String& text)
{
    std::lock_guard<std::mutex> guard(outputMutex_);
    if (!writer_) {
        if (roomFree_.getRawFileDescriptor() < 0 && roomFree_.open() != 0) {
            getLog()->log(Log::Error, "Serial", static_cast<unsigned int>(errno),
                          "%s: No room signal: %s", logName(), std::strerror(errno));
        }
        writer_ = std::make_unique<Writer>(*this);
        if (writer_->start() != 0) {
            // The output waits in the backlog; the next one tries again.
            getLog()->log(Log::Error, "Serial", 0, "%s: Cannot start the writer", logName());
            writer_.reset();
        }
    }
    backlog_.append(text.data(), text.size());
    // writing_ still counts while the writer is busy with it: 300 bytes queued and 200 being
    // written give 500.
    unsent_.store(backlog_.size() + writing_.size());
    outputQueued_.notify_one();
}

ProtocolClient::FlushResult FdProtocolClient::flushOutput()
{
    std::lock_guard<std::mutex> guard(outputMutex_);
    if (roomSignalled_) {
        // Only read when written: an empty counter would block the read.
        unsigned long long count = 0;
        // Only empties the counter.
        (void)roomFree_.read(&count);
        roomSignalled_ = false;
    }
    // Looks at the backlog alone, not at writing_: 16383 bytes are Done, 16384 are Pending.
    if (backlog_.size() < kBacklogHighWater) {
        return FlushResult::Done;
    }
    waitingForRoom_ = true;
    return FlushResult::Pending;
}

// The descriptor is the roomFree_ counter, not the device, hence POLLIN for output. It is negative
// if it could not be opened, and the coordinator's wait then leaves it out.
int FdProtocolClient::getOutputWaitDescriptor(short* events) const
{
    *events = POLLIN;
    return roomFree_.getRawFileDescriptor();
}

int FdProtocolClient::Writer::stop()
{
    {
        std::lock_guard<std::mutex> guard(client_.outputMutex_);
        // Lowered under the lock, so the writer cannot check the flag, miss this change and then
        // sleep through the notify.
        setRunning(false);
        client_.outputQueued_.notify_all();
    }
    return Thread::stop();
}

void FdProtocolClient::Writer::main()
{
    std::unique_lock<std::mutex> lock(client_.outputMutex_);
    while (isRunning()) {
        client_.outputQueued_.wait(lock,
                                   [this] { return !isRunning() || !client_.backlog_.empty(); });
        // Output still in the backlog at a stop is not written.
        if (!isRunning()) {
            break;
        }
        // writing_ is empty here, so the swap takes the whole backlog and leaves it empty.
        client_.writing_.swap(client_.backlog_);
        lock.unlock();
        const int written =
            client_.device_ != nullptr
                ? client_.device_->writeAll(client_.writing_.data(),
                                            static_cast<unsigned int>(client_.writing_.size()))
                : -1;
        if (written < 1) {
            client_.reportWriteError(client_.device_ != nullptr ? errno : EBADF);
        }
        lock.lock();
        client_.writing_.clear();
        client_.unsent_.store(client_.backlog_.size());
        if (client_.waitingForRoom_ && client_.backlog_.size() < kBacklogHighWater) {
            client_.waitingForRoom_ = false;
            unsigned long long one = 1;
            // One signal stands until flushOutput reads it, so the counter is not raised twice for
            // the same room.
            if (!client_.roomSignalled_ && client_.roomFree_.write(&one) > 0) {
                client_.roomSignalled_ = true;
            }
        }
    }
}

void FdProtocolClient::reportWriteError(int error)
{
    getLog()->log(Log::Error, "Serial", static_cast<unsigned int>(error), "%s: Write error: %s",
                  logName(), std::strerror(error));
}

Log* FdProtocolClient::getLog()
{
    return log != nullptr ? log : CpuLog::getLog();
}

const char* FdProtocolClient::logName() const
{
    return getName().size() != 0 ? getName().data() : "?";
}

int FdProtocolClient::processIncomingData()
{
    if (device_ == nullptr) {
        return -1;
    }
    if (isCutOff() && getPendingCommandCount() == 0) {
        // A device has no connection to drop: once nothing of it is in work,
        // its lines are taken again, and it is written to again.
        setCutOff(false);
        if (messageCoordinatorInstance != nullptr) {
            messageCoordinatorInstance->addActiveClient(this);
        }
    }
    char* buffer = getReceiveBuffer();
    const int got = device_->read(buffer, kReceiveBufferSize - 1);
    if (got < 0) {
        // Kept before logging, which may change errno.
        const int error = errno;
        getLog()->log(Log::Error, "Serial", static_cast<unsigned int>(error), "%s: Read error: %s",
                      logName(), std::strerror(error));
        return got;
    }
    // Lives until the return, so the requests found in this read reach the coordinator together,
    // after handOver.
    MessageBatch batch(messageCoordinatorInstance);
    handOver(buffer, static_cast<unsigned int>(got));
    return got;
}

void FdProtocolClient::inputResumed()
{
    // Loaded once: setInputWakeUp may store null from another thread between the test and the
    // write.
    if (EventFile* wakeUp = inputWakeUp_.load()) {
        unsigned long long one = 1;
        // A lost wake-up leaves the device unread until the next wait ends.
        (void)wakeUp->write(&one);
    }
}

void FdProtocolClient::handOver(const char* data, unsigned int length)
{
    if (getCommandBuffer() != nullptr) {
        getCommandBuffer()->processRawData(data, length);
    }
}

int FdProtocolClient::writeResponse()
{
    if (response_.size() == 0) {
        return 0;
    }
    if (device_ == nullptr) {
        errno = EBADF;
        return -1;
    }
    return device_->writeAll(response_.data(), response_.size());
}

void FdProtocolClient::sendResponse()
{
    // Tells a 0 for nothing to write from a 0 for a write that moved nothing.
    const bool empty = response_.size() == 0;
    const int written = writeResponse();
    if (!empty && written < 1) {
        reportWriteError(errno);
    }
    // Cleared after a failure too, so a failed reply is not sent again with the next one.
    response_.clear();
}
