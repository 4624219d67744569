#include "runtime/TcpClientHandler.h"

#include "runtime/EventFile.h"
#include "runtime/TcpStream.h"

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
