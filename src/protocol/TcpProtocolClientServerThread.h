#pragma once

#include "runtime/TcpServerThread.h"

// "ClientHandler": serves every protocol listener and all their clients
// with one select loop.
class TcpProtocolClientServerThread : public TcpServerThread
{
public:
    static constexpr unsigned int kSelectTimeoutMs = 500;

    TcpProtocolClientServerThread();

protected:
    void handleSelectorError() override;
};
