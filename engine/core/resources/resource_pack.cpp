/*
 * Loads a pack's header and directory, checks them against the pack's length, then serves entries
 * by index or through a cursor. Both constructors keep the same order: header, CheckHeader,
 * directory, CheckEntries, and last the member that IsOpen tests, path_ for a file and image_ for
 * memory. A failed check goes through Refuse, which empties the reader and keeps the reason. A
 * walk calls First, then alternates GetEntry and Next until Next returns false.
 */
#include "engine/core/resources/resource_pack.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files/files.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const std::string& path) { return FilePtr(std::fopen(plat::ToNativePath(path).c_str(), "rb")); }

bool ReadAt(std::FILE* f, uint64_t offset, void* buffer, size_t n) {
  if (n == 0) return true;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, n, f) == n;
}

}  // namespace

ResourcePackFile::ResourcePackFile(std::string_view path) {
  std::string converted(path);
  for (char& c : converted) {
    if (c == '/') c = '\\';
  }
  FilePtr f = OpenForReading(converted);
  if (!f) {
    error_ = "cannot open";
    return;
  }
  // Stays 0 when the size cannot be found, which CheckHeader then refuses.
  uint64_t length = 0;
  if (fseeko(f.get(), 0, SEEK_END) == 0) {
    off_t end = ftello(f.get());
    length = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  if (!ReadAt(f.get(), 0, &header_, sizeof header_)) {
    Refuse("header is cut short");
    return;
  }
  // Must come before the resize, so that a damaged directory_count cannot ask for more memory than
  // the file's length accounts for.
  if (!CheckHeader(length)) return;
  directory_.resize(header_.directory_count);
  if (!ReadAt(f.get(), kPackHeaderSize, directory_.data(), directory_.size() * kPackEntrySize)) {
    Refuse("directory cannot be read");
    return;
  }
  if (!CheckEntries(length)) return;
  path_ = std::move(converted);
}

ResourcePackFile::~ResourcePackFile() {
  Close();
  path_.clear();
}

bool ResourcePackFile::CheckHeader(uint64_t length) {
  if (length < kPackHeaderSize) {
    Refuse("header is cut short");
    return false;
  }
  if (header_.entry_count > header_.directory_count) {
    Refuse("entry count " + std::to_string(header_.entry_count) + " above directory count " +
           std::to_string(header_.directory_count));
    return false;
  }
  // With 3 directory slots the pack needs at least 176 + 3 * 32 = 272 bytes.
  if (kPackHeaderSize + uint64_t(header_.directory_count) * kPackEntrySize > length) {
    Refuse("directory of " + std::to_string(header_.directory_count) + " entries runs past the end");
    return false;
  }
  return true;
}

// Slots from entry_count up to directory_count are not checked, because EntryAt does not hand them
// out.
bool ResourcePackFile::CheckEntries(uint64_t length) {
  for (uint32_t i = 0; i < header_.entry_count; ++i) {
    const ResourcePackEntry& e = directory_[i];
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    if (uint64_t(e.offset) + e.size > length) {
      Refuse("entry " + std::to_string(i) + " runs past the end");
      return false;
    }
  }
  return true;
}

// The text must be complete before the call, since Close zeroes the header_ counts that the
// messages quote.
void ResourcePackFile::Refuse(std::string why) {
  Close();
  path_.clear();
  error_ = std::move(why);
}

const ResourcePackEntry* ResourcePackFile::EntryAt(uint32_t index) const {
  if (index >= header_.entry_count || index >= directory_.size()) return nullptr;
  return &directory_[index];
}

bool ResourcePackFile::ReadEntry(uint32_t index, void* buffer, size_t capacity) {
  const ResourcePackEntry* e = EntryAt(index);
  if (!IsOpen() || !e || capacity < e->size) return false;
  // The constructor kept no handle, so each read opens the file anew and fails if it has gone
  // since.
  FilePtr f = OpenForReading(path_);
  return f && ReadAt(f.get(), e->offset, buffer, e->size);
}

std::optional<std::vector<uint8_t>> ResourcePackFile::NewEntryBuffer(uint32_t index) {
  const ResourcePackEntry* e = EntryAt(index);
  if (!IsOpen() || !e) return std::nullopt;
  // An entry of size 0 gives an empty vector, which callers can tell from the nullopt of a
  // failure.
  std::vector<uint8_t> bytes(e->size);
  if (!ReadEntry(index, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

bool ResourcePackFile::IsOpen() const { return !path_.empty(); }

// The search starts behind the cursor, so after First a caller looking for one kind has to test
// the first entry itself. When no later entry matches, the cursor ends on the last entry. With 3
// entries and the cursor at 1, Next(0) moves to 2; the call after that finds 3 >= 3 and returns
// false.
bool ResourcePackFile::Next(uint32_t kind) {
  // Written as cursor + 1 >= count so that a pack without entries stops here.
  if (uint64_t(cursor_) + 1 >= header_.entry_count) return false;
  ++cursor_;
  if (kind == 0) return true;
  for (;;) {
    if (directory_[cursor_].kind == kind) return true;
    if (uint64_t(cursor_) + 1 >= header_.entry_count) return false;
    ++cursor_;
  }
}

std::optional<ResourcePackEntry> ResourcePackFile::GetEntry() const {
  const ResourcePackEntry* e = EntryAt(cursor_);
  if (!e) return std::nullopt;
  return *e;
}

void ResourcePackFile::Close() {
  directory_.clear();
  directory_.shrink_to_fit();
  header_ = ResourcePackHeader{};
  cursor_ = 0;
}

ResourcePackImage::ResourcePackImage(const void* image, size_t length) {
  if (!image) {
    error_ = "no pack image";
    return;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(image);
  if (length < kPackHeaderSize) {
    Refuse("header is cut short");
    return;
  }
  // Copied rather than cast, so the image needs no particular alignment.
  std::memcpy(&header_, bytes, sizeof header_);
  if (!CheckHeader(length)) return;
  directory_.resize(header_.directory_count);
  // An empty vector's data() may be null, which memcpy does not accept even for 0 bytes.
  if (!directory_.empty()) std::memcpy(directory_.data(), bytes + kPackHeaderSize, directory_.size() * kPackEntrySize);
  if (!CheckEntries(length)) return;
  image_ = bytes;
}

ResourcePackImage::~ResourcePackImage() { image_ = nullptr; }

bool ResourcePackImage::ReadEntry(uint32_t index, void* buffer, size_t capacity) {
  const ResourcePackEntry* e = EntryAt(index);
  if (!IsOpen() || !e || capacity < e->size) return false;
  if (e->size) std::memcpy(buffer, image_ + e->offset, e->size);
  return true;
}

std::optional<std::vector<uint8_t>> ResourcePackImage::NewEntryBuffer(uint32_t index) {
  const ResourcePackEntry* e = EntryAt(index);
  if (!IsOpen() || !e) return std::nullopt;
  // CheckEntries has bounded this range once, at construction, so the caller must keep the image
  // in place for as long as the reader is used.
  return std::vector<uint8_t>(image_ + e->offset, image_ + e->offset + e->size);
}

bool ResourcePackImage::IsOpen() const { return image_ != nullptr; }
