#pragma once

// What a personality keeps per connection (the debug personality's server).
class ProtocolClientData
{
public:
    ProtocolClientData() = default;
    virtual ~ProtocolClientData() = default;
    ProtocolClientData(const ProtocolClientData&) = delete;
    ProtocolClientData& operator=(const ProtocolClientData&) = delete;
};
