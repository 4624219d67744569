#pragma once

#include "routing/M21148RegisterAccessInterface.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// An M21148's registers behind the register access interface: a register
// file per page with the page register at 0xFF, every access recorded as
// "W 03:17=2E" or "R 00:01" (page:register), and a number of failing
// accesses a test can ask for.
class PagedRegisterAccess : public M21148RegisterAccessInterface
{
public:
    PagedRegisterAccess() { registers[0][0x01] = 0x0C; }

    ErrorCode readByte(unsigned char address, unsigned char* out) override
    {
        return readBytes(address, out, 1);
    }
    ErrorCode readBytes(unsigned char address, unsigned char* out, unsigned int count) override
    {
        note("R", address, -1);
        if (fails()) {
            return ErrorCode(1);
        }
        for (unsigned int i = 0; i < count; ++i) {
            out[i] = registers[page][static_cast<unsigned char>(address + i)];
        }
        return ErrorCode::ok;
    }
    ErrorCode writeByte(unsigned char address, unsigned char value) override
    {
        return writeBytes(address, &value, 1);
    }
    ErrorCode writeAndVerifyByte(unsigned char address, unsigned char value) override
    {
        return writeByte(address, value);
    }
    ErrorCode writeBytes(unsigned char address, unsigned char* data, unsigned int count) override
    {
        if (count == 0) {
            return ErrorCode(2);
        }
        note("W", address, data[0]);
        if (fails()) {
            return ErrorCode(1);
        }
        for (unsigned int i = 0; i < count; ++i) {
            const auto reg = static_cast<unsigned char>(address + i);
            if (reg == 0xFF) {
                page = data[i];
            } else {
                registers[page][reg] = data[i];
            }
        }
        return ErrorCode::ok;
    }

    // The accesses that start with the text ("W", "W 0E:").
    std::vector<std::string> accessesOf(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& access : accesses) {
            if (access.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(access);
            }
        }
        return found;
    }

    std::map<unsigned char, std::map<unsigned char, unsigned char>> registers;
    unsigned char page = 0;
    std::vector<std::string> accesses;
    // The next `failing` accesses fail, after `failAfter` more succeeded.
    unsigned int failAfter = 0;
    unsigned int failing = 0;

private:
    bool fails()
    {
        if (failAfter > 0) {
            --failAfter;
            return false;
        }
        if (failing > 0) {
            --failing;
            return true;
        }
        return false;
    }
    void note(const char* kind, unsigned char address, int value)
    {
        char text[32];
        if (value < 0) {
            std::snprintf(text, sizeof text, "%s %02X:%02X", kind, page, address);
        } else {
            std::snprintf(text, sizeof text, "%s %02X:%02X=%02X", kind, page, address, value);
        }
        accesses.push_back(text);
    }
};
