#pragma once

#include "runtime/TcpClientList.h"
#include "runtime/TcpListener.h"

class TcpClientHandler;
class TcpStream;

// A listener that turns each accepted connection into a client handler.
class TcpClientAcceptor : public TcpListener
{
public:
    // The client of an accepted connection, owned by the caller; it owns
    // the stream. Null when none was made: the stream is then deleted, and
    // the connection closed.
    virtual TcpClientHandler* getNewClient(TcpStream* stream) = 0;
    // The client list had no slot for the connection; it is reset once
    // this returns.
    virtual void connectionRefused(const TcpStream& /*stream*/, TcpAdmission /*why*/) {}
};
