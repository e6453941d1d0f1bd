#pragma once
// What the music module asks of the resource module (1001): whether a sound
// is registered, and its bytes, which move to the music module.
#include <cstdint>
#include <vector>

#include "engine/core/name_hash.h"

struct SoundBytes {
  std::vector<uint8_t> data;
  uint32_t kind = 0;  // ResourceKindCode of the resource's extension
};

class SoundResources {
 public:
  virtual ~SoundResources() = default;
  virtual bool HasResource(const NameHashKey& key) = 0;
  // The resource's bytes and kind, taken out of its record (a later request
  // reads them again from the resource's file or pack). False when the key
  // has no bytes.
  virtual bool TakeSoundBytes(const NameHashKey& key, SoundBytes* out) = 0;
};
