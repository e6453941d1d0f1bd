/*
 * Gathers resources in memory and lays them out as one pack. Build goes through the items once to
 * size the buffer and again to fill directory and data together, so it can be called repeatedly
 * and more items added in between. WriteFile hands the built bytes to the platform layer.
 */
#include "engine/core/resources/pack_writer.h"

#include <cstring>

#include "platform/files/files.h"

NameHashKey PackWriter::AddFile(std::string_view file_name, std::string_view bytes) {
  ResourceName name = MakeResourceName(file_name);
  AddEntry(name.key, name.kind, bytes);
  return name.key;
}

void PackWriter::AddEntry(const NameHashKey& key, uint32_t kind, std::string_view bytes) {
  entries_.push_back({key, kind, std::string(bytes)});
}

bool PackWriter::Contains(const NameHashKey& key) const {
  for (const Item& item : entries_) {
    if (item.key == key) return true;
  }
  return false;
}

std::optional<std::string> PackWriter::Build() const {
  uint64_t total = kPackHeaderSize + uint64_t(entries_.size()) * kPackEntrySize;
  for (const Item& item : entries_) total += item.bytes.size();
  // This limit is what makes the narrowing casts below lossless: no offset or size can exceed the
  // total.
  if (total > UINT32_MAX) return std::nullopt;

  std::string out(static_cast<size_t>(total), '\0');
  ResourcePackHeader header{};
  header.entry_count = static_cast<uint32_t>(entries_.size());
  header.directory_count = header.entry_count;
  std::memcpy(out.data(), &header, sizeof header);

  // Data starts right behind the directory, and offsets count from the start of the pack.
  uint32_t offset = static_cast<uint32_t>(kPackHeaderSize + entries_.size() * kPackEntrySize);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Item& item = entries_[i];
    ResourcePackEntry e{};
    e.h1 = item.key.h1;
    e.h2 = item.key.h2;
    e.h3 = item.key.h3;
    e.offset = offset;
    e.size = static_cast<uint32_t>(item.bytes.size());
    e.kind = item.kind;
    std::memcpy(out.data() + kPackHeaderSize + i * kPackEntrySize, &e, sizeof e);
    if (!item.bytes.empty()) std::memcpy(out.data() + offset, item.bytes.data(), item.bytes.size());
    // An empty item does not move the offset, so it shares it with the item after it.
    offset += e.size;
  }
  return out;
}

bool PackWriter::WriteFile(std::string_view path) const {
  std::optional<std::string> bytes = Build();
  return bytes && plat::WriteWholeFile(path, *bytes);
}
