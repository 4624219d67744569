#pragma once

// Stop for programming errors of the state-machine tables and the block
// allocator: prints "Assertion failed in file [<file>] , line [<line>]" on
// standard output and ends the process. It never returns, so callers need no
// recovery path after a broken table.
[[noreturn]] void FaultHandler(const char* file, unsigned int line);
