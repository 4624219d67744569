#include "frontpanel/widgets/ProgramEnd.h"

#include <unistd.h>

#include <cstdio>

void endProgram()
{
    // Without the destructors of static objects: they would run while the
    // application object still lives and take Qt's state down under it.
    // The panel keeps nothing that needs them; the kernel closes the socket.
    std::fflush(nullptr);
    _exit(0);
}
