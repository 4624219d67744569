/*
 * Names the protocol server thread and sets its select timeout, and logs selector failures without
 * ending anything itself.
 */
#include "protocol/TcpProtocolClientServerThread.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"

#include <cerrno>
#include <cstring>

TcpProtocolClientServerThread::TcpProtocolClientServerThread()
    : TcpServerThread("ClientHandler", 0, kSelectTimeoutMs)
{}

void TcpProtocolClientServerThread::handleSelectorError()
{
    // Copied first, as the logging calls below may change errno.
    const int error = errno;
    CpuLog::getLog()->log(Log::Error, "TCP", static_cast<unsigned int>(error),
                          "ClientHandler selector error: %s", std::strerror(error));
}
