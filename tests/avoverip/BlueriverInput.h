#pragma once

#include <string>

// Feeds bytes to the API client (and the device manager on it) as the
// server's messages, one per line, on a connection whose handshake is
// outstanding and with two commands queued. Lines of the harness's own:
// "#connect" and "#drop" report the connection's start and end. Bad input
// must only ever be logged and dropped; anything else stops the run.
void runBlueriverInput(const std::string& bytes);
