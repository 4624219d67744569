/*
 * Runs one exchange with a board over a transport it owns: encode the command, send it, wait for
 * one datagram and decode that, all under the lock.
 */
#include "fwp2/MessageHandler.h"

#include "runtime/LockGuard.h"
#include "runtime/OsSystem.h"

namespace PbFwp2Protocol {
namespace Linux {

MessageHandler::MessageHandler(CommunicationInterface* transport) : transport_(transport)
{
    // Checked once here, because sendCommandSync uses the pointer without a test.
    Os::System::verify(transport_ != nullptr, "The CommunicationInterface must be provided! ");
}

MessageHandler::~MessageHandler()
{
    delete transport_;
}

Response::PbResponseBase MessageHandler::sendCommandSync(Command::CommandBase* command)
{
    LockGuard guard(lock_);
    const std::string request = Command::CommandBase::Encoder::encodeMessage(command);
    transport_->send(request.data(), static_cast<unsigned>(request.size()));
    char buffer[kReceiveBufferSize];
    const int received = transport_->receive(buffer, sizeof buffer);
    // Only a negative count means no reply; an empty datagram still goes to the decoder.
    if (received < 0) {
        return Response::PbResponseBase();
    }
    return Response::PbResponseBase::Decoder::decodeMessage(buffer,
                                                            static_cast<unsigned>(received));
}

}  // namespace Linux
}  // namespace PbFwp2Protocol
