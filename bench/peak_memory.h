#pragma once

#include <cstdint>

// The most memory this process has held at once (peak resident set), in
// bytes; 0 where the platform does not tell. The only platform-specific
// code of the benchmark.
std::uint64_t peak_memory_bytes();
