/*
 * Waits on epoll for the streams of the connected boards and passes what happens on them to the
 * boards. One map from stream to board serves both directions: addBoard and removeBoard change it
 * together with the epoll registration, and the thread looks a ready stream up in it. A readable
 * stream goes through dataStep to the board's processRawData; a hang-up, an end of stream or a
 * read error goes through disconnectStep to handleBoardDisconnected. The mutex covers the map and
 * the registrations only, and is released before a board is called.
 */
#include "boards/BoardCommunication.h"

#include "boards/Board.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"
#include "runtime/TcpStream.h"

#include <cerrno>

namespace {
constexpr uint32_t kHangUp = EPOLLERR | EPOLLHUP | EPOLLRDHUP;
}  // namespace

BoardCommunication::BoardCommunication()
    : Thread("BoardCommunication"),
      log_(LogPool::getInstance()->getLog("BoardCom", SystemLog::kFacilityLocal0))
{}

BoardCommunication::~BoardCommunication()
{
    // main() uses the queue, the mutex and the epoll set, so the thread is stopped before these
    // members are destroyed.
    if (isRunning()) {
        stop();
    }
}

void BoardCommunication::addBoard(Board* board)
{
    // The local shared pointer keeps the stream alive during this call; the queue itself stores
    // only the raw pointer as its key and owns nothing.
    std::shared_ptr<TcpStream> stream = board->getTcpStream();
    if (!stream) {
        return;
    }
    {
        LockGuard guard(queueMutex_);
        if (queue_.count(stream.get()) != 0) {
            log_->log(Log::Error, "", 0, "Board [%s] already present in Communication Queue!",
                      board->getId());
            return;
        }
        queue_[stream.get()] = board;
        if (!epoll_.add(stream.get(), EPOLLIN)) {
            log_->log(Log::Error, "", 0, "Failed to add board [%s] to Communication Queue!",
                      board->getId());
            return;
        }
    }
    log_->log(Log::Notice, "", 0, "Board [%s] added to Communication Queue [%s]", board->getId(),
              board->getIpAddress().c_str());
}

void BoardCommunication::removeBoard(Board* board)
{
    std::shared_ptr<TcpStream> stream = board->getTcpStream();
    {
        LockGuard guard(queueMutex_);
        // A board without a stream takes the same path as one that was never added: the end
        // iterator leads to the log line and the return.
        auto entry = stream ? queue_.find(stream.get()) : queue_.end();
        if (entry == queue_.end()) {
            log_->log(Log::Error, "", 0, "Board [%s] not found in Communication Queue!",
                      board->getId());
            return;
        }
        // The map entry goes first, so findBoard no longer returns this board even when the epoll
        // removal below fails.
        queue_.erase(entry);
        if (!epoll_.remove(stream.get())) {
            log_->log(Log::Error, "", 0, "Failed to remove board [%s] from Communication Queue!",
                      board->getId());
            return;
        }
    }
    log_->log(Log::Notice, "", 0, "Board [%s] removed from Communication Queue [%s]",
              board->getId(), board->getIpAddress().c_str());
}

bool BoardCommunication::isBoardInQueue(const Board* board) const
{
    std::shared_ptr<TcpStream> stream = board->getTcpStream();
    LockGuard guard(queueMutex_);
    return stream && queue_.count(stream.get()) != 0;
}

// The lock ends with the return, so the caller works with a plain pointer and can call the board
// without holding the mutex.
Board* BoardCommunication::findBoard(TcpStream* stream) const
{
    LockGuard guard(queueMutex_);
    auto entry = queue_.find(stream);
    return entry != queue_.end() ? entry->second : nullptr;
}

void BoardCommunication::main()
{
    log_->log(Log::Notice, "THREAD", 0, "Thread [BoardCom] started");
    while (isRunning()) {
        // The wait itself needs no lock; reading the ready entries does, as
        // other threads change the registrations.
        Epoll::Events events = epoll_.wait(kWaitMs);
        // Works through the whole batch of one wait; an entry without a descriptor marks its end.
        for (;;) {
            std::pair<FileDescriptor*, uint32_t> ready;
            {
                LockGuard guard(queueMutex_);
                ready = events.current();
                events.step();
            }
            if (ready.first == nullptr) {
                break;
            }
            auto* stream = static_cast<TcpStream*>(ready.first);
            // A hang-up bit wins over readable data: EPOLLIN together with EPOLLHUP skips dataStep
            // and goes straight to the disconnection.
            const bool hungUp = (ready.second & kHangUp) != 0 || (ready.second & EPOLLIN) == 0;
            if (hungUp || !dataStep(stream)) {
                disconnectStep(stream);
            }
        }
    }
    log_->log(Log::Notice, "THREAD", 0, "Thread [BoardCom] stopped");
}

bool BoardCommunication::dataStep(TcpStream* stream)
{
    Board* board = findBoard(stream);
    if (board == nullptr) {
        log_->log(Log::Warning, "", 0, "Received data from unknown board");
        return true;
    }
    // The extra byte holds the terminator: a full read of 1023 bytes fills indexes 0 to 1022 and
    // leaves 1023 for it.
    char chunk[kReadSize + 1];
    const int length = stream->read(chunk, kReadSize);
    if (length < 0 && (errno == EAGAIN || errno == EINTR)) {
        // Readiness that another connection of the same board consumed:
        // nothing is lost, nothing is closed.
        return true;
    }
    // Zero is the end of the stream; a negative length here is an error other than the two let
    // through above.
    if (length < 1) {
        return false;
    }
    chunk[length] = '\0';
    board->processRawData(chunk, static_cast<unsigned int>(length));
    return true;
}

void BoardCommunication::disconnectStep(TcpStream* stream)
{
    // Looked up again rather than passed in, as the board may have left the queue since the event
    // was reported; then there is nobody to tell.
    Board* board = findBoard(stream);
    if (board == nullptr) {
        return;
    }
    log_->log(Log::Notice, "", 0, "Connection closed [%s] [%s]", board->getId(),
              board->getIpAddress().c_str());
    board->handleBoardDisconnected();
}
