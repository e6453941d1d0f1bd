#pragma once
// One-shot zlib compression of whole buffers (the replay body).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The zlib stream of the n bytes; nullopt only when zlib fails.
std::optional<std::vector<uint8_t>> CompressBuffer(const void* source, size_t n);
// Inflates into at most `length` bytes; answers the bytes produced, or
// nullopt (with zlib's code in *status when given) when zlib fails, e.g. on a
// corrupt stream or a length that is too small.
std::optional<std::vector<uint8_t>> UncompressBuffer(size_t length, const void* source, size_t n,
                                                     int* status = nullptr);
