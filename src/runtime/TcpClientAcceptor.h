#pragma once

#include "runtime/TcpListener.h"

class TcpClientHandler;

// A listener that turns each accepted connection into a client handler.
class TcpClientAcceptor : public TcpListener
{
public:
    // The new client, owned by the caller; null when none was made (the
    // connection is then closed).
    virtual TcpClientHandler* getNewClient() = 0;
};
