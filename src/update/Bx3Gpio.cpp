/*
 * Drives a remote boolean property as if it were an output pin. set() and clear() both end in
 * sendLine(), which opens a connection, writes one text line and closes the connection when the
 * local stream goes out of scope. No level is remembered between calls, so the state reads answer
 * error 2.
 */
#include "update/Bx3Gpio.h"

#include "runtime/SocketAddress.h"
#include "runtime/TcpConnectorStream.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <string>

namespace {

constexpr unsigned int kNotDriven = 2;

}  // namespace

Bx3Gpio::Bx3Gpio(const IpV4Address& server, const char* propertyPath, const char* netnsPath)
    : propertyPath_(propertyPath), server_(server), netnsPath_(netnsPath)
{}

ErrorCode Bx3Gpio::configureInput()
{
    return ErrorCode(2);
}

ErrorCode Bx3Gpio::configureOutput(bool level)
{
    // There is no direction to switch, so configuring the output is the same as driving the level.
    return level ? set() : clear();
}

ErrorCode Bx3Gpio::getDirection(Direction_t* direction)
{
    *direction = output;
    return ErrorCode::ok;
}

ErrorCode Bx3Gpio::getState(bool*)
{
    return ErrorCode(2);
}

ErrorCode Bx3Gpio::getOutputState(bool*)
{
    return ErrorCode(2);
}

ErrorCode Bx3Gpio::set()
{
    return sendLine(server_, netnsPath_, propertyPath_, true, false);
}

ErrorCode Bx3Gpio::clear()
{
    // Unlike set(), this waits for the answer, so a refused "=false" is reported as error 2.
    return sendLine(server_, netnsPath_, propertyPath_, false, true);
}

ErrorCode Bx3Gpio::sendLine(const IpV4Address& server, const char* netnsPath,
                            const char* propertyPath, bool level, bool readAnswer)
{
    const SocketAddress target(server, kPort);
    TcpConnectorStream stream(&target, netnsPath);
    if (stream.init() != 0 || stream.connect() != 0) {
        return ErrorCode(kNotDriven);
    }
    const std::string line =
        std::string("SET ") + propertyPath + (level ? "=true\r\n" : "=false\r\n");
    // A short write counts as a failure too, since part of a line is no command.
    if (stream.writeAll(line.data(), static_cast<unsigned int>(line.size())) !=
        static_cast<int>(line.size())) {
        return ErrorCode(kNotDriven);
    }
    if (readAnswer) {
        timeval timeout{};
        timeout.tv_sec = kAnswerTimeoutSeconds;
        ::setsockopt(stream.getRawFileDescriptor(), SOL_SOCKET, SO_RCVTIMEO, &timeout,
                     sizeof timeout);
        // Only a refusal ("pE ...", "nE ...") is judged: a board whose line
        // the server could not drive is not held. No answer: the line went out.
        char answer[kAnswerBytes];
        // The second character decides: "pE" is an error, while a time-out or a single byte falls
        // through to ok.
        if (stream.read(answer, sizeof answer) >= 2 && answer[1] == 'E') {
            return ErrorCode(kNotDriven);
        }
    }
    return ErrorCode::ok;
}
