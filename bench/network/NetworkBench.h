#pragma once

#include <string>

// The sandbox of the network benchmarks' run, laid out by main before any
// benchmark builds its simulated chassis in it.
namespace network_bench {
extern std::string sandbox;
}  // namespace network_bench
