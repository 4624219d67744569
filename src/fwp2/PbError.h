#pragma once

#include "Fwp2ProtocolResponses.pb.h"

#include <string>

// The error member of a reply: the board's text, handed out unchanged. A
// view into the reply; it must not outlive it.
class PbError
{
public:
    explicit PbError(const Brennix::Fwp2Protocol::Res_Error* error) : error_(error) {}
    virtual ~PbError() = default;

    // "" when the board sent no text.
    std::string getErrorMessage() const { return error_->error(); }

private:
    const Brennix::Fwp2Protocol::Res_Error* error_;
};
