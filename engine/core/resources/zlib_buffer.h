#pragma once
// One-shot zlib compression of whole buffers (the replay body).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The zlib stream of the n bytes; nullopt only when zlib fails.
[[nodiscard]] std::optional<std::vector<uint8_t>> CompressBuffer(const void* source, size_t n);
// Inflates into at most `length` bytes; answers the bytes produced, or
// nullopt (with zlib's code in *status when given) when zlib fails, e.g. on a
// corrupt stream or a length that is too small.
[[nodiscard]] std::optional<std::vector<uint8_t>> UncompressBuffer(size_t length, const void* source, size_t n,
                                                     int* status = nullptr);

// Inflates what it can of a stream into at most `length` bytes: the bytes
// produced before the stream ended, broke off or filled `length`. *complete
// (when given) says whether the stream ended cleanly within `length`.
std::vector<uint8_t> InflatePrefix(size_t length, const void* source, size_t n, bool* complete = nullptr);
