#include "runtime/TcpClientHandler.h"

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
