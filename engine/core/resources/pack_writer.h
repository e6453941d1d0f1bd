#pragma once
// Writes .qzr packs the readers accept: the header, one directory entry per
// resource in the order added, then the resources' bytes in the same order.
// Used by the skin builder and by tests; the client itself only reads packs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/util/name_hash.h"
#include "engine/core/resources/resource_pack.h"

class PackWriter {
 public:
  // A resource named as its file: "card.png" is stored under the key of
  // "card.imge" with the kind of ".png". Returns the key.
  NameHashKey AddFile(std::string_view file_name, std::string_view bytes);
  // A resource under a key and kind of the caller's choosing. A key added
  // twice is stored twice; readers keep the first.
  void AddEntry(const NameHashKey& key, uint32_t kind, std::string_view bytes);

  size_t Count() const { return entries_.size(); }
  bool Contains(const NameHashKey& key) const;

  // The pack's bytes; nothing when it would not fit 32-bit offsets.
  [[nodiscard]] std::optional<std::string> Build() const;
  bool WriteFile(std::string_view path) const;

 private:
  struct Item {
    NameHashKey key;
    uint32_t kind;
    std::string bytes;
  };
  std::vector<Item> entries_;
};
