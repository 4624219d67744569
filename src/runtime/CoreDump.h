#pragma once

class CoreDump
{
public:
    // Sets the soft and the hard core-file size limit (RLIM_INFINITY:
    // unlimited). 0, or -1 with errno. Raising the hard limit needs
    // privilege.
    [[nodiscard]] static int enable(unsigned long limit);
};
