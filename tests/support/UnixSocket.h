#pragma once

#include <string>

// A connected Unix socket of the type (SOCK_STREAM, SOCK_SEQPACKET) to the
// path, the simulation's device ends in a sandbox; -1 when nobody listens.
int connectUnixSocket(const std::string& path, int type);
