#pragma once

// The hook through which a redundant partner controller would follow this
// one. There is no partner: this class is the only implementation, reports
// mode 0 (act on everything) and drops what it is given.
class CpuRedundancyHandlerInterface
{
public:
    CpuRedundancyHandlerInterface() = default;
    virtual ~CpuRedundancyHandlerInterface() = default;
    CpuRedundancyHandlerInterface(const CpuRedundancyHandlerInterface&) = delete;
    CpuRedundancyHandlerInterface& operator=(const CpuRedundancyHandlerInterface&) = delete;

    // 1 would tell the crosspoint layers to leave the hardware alone.
    virtual int getMode() { return 0; }
    // A state-changing BX3 request, as received and ended by CR LF.
    virtual void sendBX3Command(const char* /*text*/) {}
    virtual void sendBX2Command(const char* /*text*/, const char* /*extra*/) {}
    virtual void sendExtronCommand(const char* /*text*/, const char* /*extra*/) {}
};
