#pragma once

#include "runtime/ErrorCode.h"

// Register access of one M21148 chip, within the page the chip has selected.
// The read-modify-write forms are not atomic: callers hold the driver's
// mutex around them.
class M21148RegisterAccessInterface
{
public:
    M21148RegisterAccessInterface() = default;
    virtual ~M21148RegisterAccessInterface() = default;
    M21148RegisterAccessInterface(const M21148RegisterAccessInterface&) = delete;
    M21148RegisterAccessInterface& operator=(const M21148RegisterAccessInterface&) = delete;

    // Nothing is written when the read fails (code 1).
    [[nodiscard]] virtual ErrorCode modifyBits(unsigned char address, unsigned char mask,
                                               unsigned char value);
    [[nodiscard]] virtual ErrorCode setBits(unsigned char address, unsigned char bits);
    [[nodiscard]] virtual ErrorCode clearBits(unsigned char address, unsigned char bits);
    [[nodiscard]] virtual ErrorCode readByte(unsigned char address, unsigned char* out) = 0;
    [[nodiscard]] virtual ErrorCode readBytes(unsigned char address, unsigned char* out,
                                              unsigned int count) = 0;
    [[nodiscard]] virtual ErrorCode writeByte(unsigned char address, unsigned char value) = 0;
    // Up to kVerifyAttempts writes, each read back; code 1 when none held.
    [[nodiscard]] virtual ErrorCode writeAndVerifyByte(unsigned char address,
                                                       unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode writeBytes(unsigned char address, unsigned char* data,
                                               unsigned int count) = 0;

    static constexpr unsigned int kVerifyAttempts = 5;
};
