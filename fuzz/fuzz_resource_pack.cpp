// Packs from outside bytes: both readers must refuse what does not fit and
// never read outside the pack.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/resources/resource_pack.h"

namespace {

void Exercise(ResourcePackFile& pack) {
  if (!pack.IsOpen()) return;
  // Entries longer than 64 bytes give ReadEntry a buffer too small to hold them.
  std::vector<uint8_t> buffer(64);
  pack.First();
  // The index i advances in step with the pack's cursor; an entry the cursor reaches must also
  // yield a buffer by number.
  for (uint32_t i = 0; pack.GetEntry(); ++i) {
    auto bytes = pack.NewEntryBuffer(i);
    if (!bytes) __builtin_trap();
    (void)pack.ReadEntry(i, buffer.data(), buffer.size());
    if (!pack.Next(0)) break;
  }
  // The loop above moved the cursor, so it is rewound before the walk by the first entry's kind.
  pack.First();
  if (auto e = pack.GetEntry()) {
    while (pack.Next(e->kind)) {
    }
  }
  (void)pack.NewEntryBuffer(pack.EntryCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResourcePackImage image(data, size);
  Exercise(image);

  static int fd = memfd_create("pack", 0);
  // The descriptor is kept between inputs, so it is emptied first: a 40-byte pack after a 100-byte
  // one would otherwise keep 60 stale bytes.
  if (fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size)) {
    ResourcePackFile file("/proc/self/fd/" + std::to_string(fd));
    // Both readers got the same bytes, so they must agree on whether the pack opens.
    if (file.IsOpen() != image.IsOpen()) __builtin_trap();
    Exercise(file);
  }
  return 0;
}
