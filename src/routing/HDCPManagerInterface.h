#pragma once

// The HDCP hook of the VIDEO layer. This class is the only one the system
// uses: its setHDCP() does nothing.
class HDCPManagerInterface
{
public:
    HDCPManagerInterface() = default;
    virtual ~HDCPManagerInterface() = default;
    HDCPManagerInterface(const HDCPManagerInterface&) = delete;
    HDCPManagerInterface& operator=(const HDCPManagerInterface&) = delete;

    virtual void setHDCP() {}
};
