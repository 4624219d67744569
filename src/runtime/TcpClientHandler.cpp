#include "runtime/TcpClientHandler.h"

#include "runtime/EventFile.h"
#include "runtime/TcpStream.h"

#include <cerrno>

TcpClientHandler::TcpClientHandler(TcpStream* stream) : stream_(stream) {}

TcpClientHandler::~TcpClientHandler()
{
    delete stream_;
}

bool TcpClientHandler::isRemovable()
{
    return hungUp_ && stream_->isClosed();
}

void TcpClientHandler::resumeInput()
{
    if (serverWakeUp_ != nullptr) {
        unsigned long long one = 1;
        // A lost wake-up leaves the stream unread until the next pass.
        (void)serverWakeUp_->write(&one);
    }
}

TcpClientHandler::Input TcpClientHandler::readStream(char* buffer, unsigned int size, int* count)
{
    *count = 0;
    if (size == 0) {
        // Not a read: a 0 here would look like the peer's end.
        return Input::Taken;
    }
    *count = stream_->read(buffer, size);
    if (*count > 0) {
        return Input::Taken;
    }
    if (*count == 0) {
        return Input::Closed;
    }
    switch (errno) {
        case ECONNRESET:
        case EPIPE:
        case ETIMEDOUT:
        case ENOTCONN:
        case ECONNABORTED:
        case EHOSTUNREACH:
        case ENETUNREACH:
            return Input::Lost;
        default:
            // Interrupted, or nothing after all: the next wait tells.
            return Input::Taken;
    }
}
