#pragma once
// Keeps a harness's own checking out of the fuzzer's coverage: it would trace
// what the fuzzer need not learn. GCC, which builds the kept inputs' replays,
// has no such attribute and warns.
#if defined(__clang__)
#define QP_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define QP_UNTRACED
#endif
