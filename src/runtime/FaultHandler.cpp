#include "runtime/FaultHandler.h"

#include <cstdio>
#include <cstdlib>

void FaultHandler(const char* file, unsigned int line)
{
    std::printf("Assertion failed in file [%s] , line [%u]\n", file, line);
    // abort() does not flush stdio; the line must reach the console first.
    std::fflush(stdout);
    std::abort();
}
