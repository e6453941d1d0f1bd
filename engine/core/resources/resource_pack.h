#pragma once
// Readers of .qzr packs: a 176-byte header, a directory of 32-byte entries
// keyed by NameHashKey, and the resources' bytes where the entries say.
// A pack whose directory, entry count or entries do not fit its length is
// refused as a whole: the reader stays empty and says why.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/util/name_hash.h"

struct ResourcePackHeader {
  uint8_t reserved1[100];
  uint32_t entry_count;
  uint32_t directory_count;
  uint8_t reserved2[68];
};
static_assert(sizeof(ResourcePackHeader) == 176);
static_assert(offsetof(ResourcePackHeader, entry_count) == 100);
static_assert(offsetof(ResourcePackHeader, directory_count) == 104);

struct ResourcePackEntry {
  uint32_t h1;
  uint32_t h2;
  uint32_t h3;
  uint32_t offset;
  uint32_t size;
  uint32_t kind;
  uint32_t reserved1;
  uint32_t reserved2;

  NameHashKey Key() const { return {h1, h2, h3}; }
};
static_assert(sizeof(ResourcePackEntry) == 32);
static_assert(offsetof(ResourcePackEntry, offset) == 12);
static_assert(offsetof(ResourcePackEntry, kind) == 20);

constexpr size_t kPackHeaderSize = sizeof(ResourcePackHeader);
constexpr size_t kPackEntrySize = sizeof(ResourcePackEntry);

class ResourcePackFile {
 public:
  // Reads the header and directory, then closes the file again.
  explicit ResourcePackFile(std::string_view path);
  virtual ~ResourcePackFile();
  ResourcePackFile(const ResourcePackFile&) = delete;
  ResourcePackFile& operator=(const ResourcePackFile&) = delete;

  // Copies entry `index` into `buffer` of `capacity` bytes; false when the
  // index is past the entries or the entry does not fit.
  [[nodiscard]] virtual bool ReadEntry(uint32_t index, void* buffer, size_t capacity);
  // The bytes of entry `index`, or nothing when closed or past the entries.
  [[nodiscard]] virtual std::optional<std::vector<uint8_t>> NewEntryBuffer(uint32_t index);
  virtual bool IsOpen() const;

  void First() { cursor_ = 0; }
  // To the next entry (of `kind`, or any with 0); false at the last one.
  bool Next(uint32_t kind);
  // The entry at the cursor; nothing for a pack without entries.
  [[nodiscard]] std::optional<ResourcePackEntry> GetEntry() const;
  void Close();

  uint32_t EntryCount() const { return header_.entry_count; }
  const ResourcePackHeader& Header() const { return header_; }
  const std::string& Path() const { return path_; }
  // Why the pack was refused; empty while it is fine.
  const std::string& Error() const { return error_; }

 protected:
  ResourcePackFile() = default;
  // Checks the header just read against the pack's length before the
  // directory is read; then the directory's used entries. On failure the
  // reader is emptied and Error says why.
  bool CheckHeader(uint64_t length);
  bool CheckEntries(uint64_t length);
  void Refuse(std::string why);
  const ResourcePackEntry* EntryAt(uint32_t index) const;

  ResourcePackHeader header_{};
  std::vector<ResourcePackEntry> directory_;
  uint32_t cursor_ = 0;
  std::string path_;
  std::string error_;
};

// A pack already in memory; the image belongs to the caller and must outlive
// the reader.
class ResourcePackImage : public ResourcePackFile {
 public:
  ResourcePackImage(const void* image, size_t length);
  ~ResourcePackImage() override;

  [[nodiscard]] bool ReadEntry(uint32_t index, void* buffer, size_t capacity) override;
  std::optional<std::vector<uint8_t>> NewEntryBuffer(uint32_t index) override;
  bool IsOpen() const override;

 private:
  const uint8_t* image_ = nullptr;
};
