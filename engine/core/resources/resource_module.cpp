/*
 * Keeps a map from NameHashKey to ResourceRecord and fills a record's bytes either at registration
 * or on the first request. LoadFile, RegisterMemory and the two pack loaders create the records;
 * GetBytes goes through GetRecord, which calls ReadBytes for a record that is not loaded yet.
 * Loose files are reopened by path, while the entries of a disk pack read through one handle kept
 * in open_files_, so that handle must outlive those reads. OnMessage offers the file, folder and
 * pack loaders to senders of module messages.
 */
#include "engine/core/resources/resource_module.h"

#include <cinttypes>

#include "engine/core/util/engine_log.h"
#include "engine/core/resources/resource_pack.h"
#include "platform/files/files.h"
#include "platform/text/text_codec.h"

namespace {

std::FILE* OpenForReading(std::string_view path) { return std::fopen(plat::ToNativePath(path).c_str(), "rb"); }

// A short read counts as failure, so a caller does not take a partly filled buffer for the whole
// resource.
bool ReadAt(std::FILE* f, uint64_t offset, uint8_t* buffer, size_t n) {
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return n == 0 || std::fread(buffer, 1, n, f) == n;
}

}  // namespace

ResourceModule::~ResourceModule() {
  // Records of disk packs hold raw handles owned by open_files_, so they are dropped before
  // Release closes those handles.
  records_.clear();
  Release();
}

void ResourceModule::Release() { open_files_.clear(); }

int32_t ResourceModule::OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  const char* text = reinterpret_cast<const char*>(wparam);
  switch (message) {
    case module_msg::kLoadFile:
      if (text) LoadFile(text);
      return 0;
    case module_msg::kScanFolder:
      return text ? static_cast<int32_t>(ScanFolder(text)) : 0;
    case module_msg::kLoadPack:
      return text ? static_cast<int32_t>(LoadResourcePackFile(text)) : 0;
    case module_msg::kLoadPackImage:
      // lparam carries the image's length, so the pack is checked against it.
      return static_cast<int32_t>(LoadResourcePackImage(reinterpret_cast<const void*>(wparam), lparam));
    default:
      return QUILLMOSS_RETURN_OK;
  }
}

NameHashKey ResourceModule::LoadFile(std::string_view path, std::string_view alias) {
  std::FILE* f = OpenForReading(path);
  if (!f) return NameHashKey{};
  // Opening only proves that the file can be read now; ReadBytes opens it again by path on the
  // first request.
  std::fclose(f);
  ResourceName name = MakeResourceName(path, alias);
  // A new registration replaces the old record whole, so no bytes, path or pack handle of the
  // earlier one linger. AddPackRecord does the opposite and keeps the record that was there first.
  if (HasResource(name.key)) FreeResource(name.key);
  ResourceRecord& r = records_[name.key];
  r.key = name.key;
  r.kind = name.kind;
  r.class_code = MapResourceKind(name.kind);
  r.path = std::string(path);
  r.flags = ResourceRecord::kOwnSource;
  return name.key;
}

NameHashKey ResourceModule::RegisterMemory(std::string_view name, std::vector<uint8_t> data) {
  ResourceName n = MakeResourceName(name);
  if (HasResource(n.key)) FreeResource(n.key);
  ResourceRecord& r = records_[n.key];
  r.key = n.key;
  r.kind = n.kind;
  r.class_code = MapResourceKind(n.kind);
  r.flags = ResourceRecord::kOwnSource;
  r.size = static_cast<uint32_t>(data.size());
  r.data = std::move(data);
  r.loaded = true;
  return n.key;
}

uint32_t ResourceModule::ScanFolder(std::string_view folder) {
  std::string base(folder);
  if (base.empty() || (base.back() != '\\' && base.back() != '/')) base += '\\';
  uint32_t count = 0;
  for (const plat::FoundFile& f : plat::FindFiles(base + "*.*")) {
    if (f.is_directory) continue;
    LoadFile(base + f.name);
    ++count;
  }
  return count;
}

void ResourceModule::ReportPackFailure(std::string text, const std::string& why) {
  WriteGameLogText(text);
  if (!why.empty()) WriteGameLogText("  " + why);
  // A deque does not move its elements on push_back, so the pointers posted for earlier reports
  // stay valid when another is added.
  reports_.push_back(std::move(text));
  PostToModule(kErrorSinkId, module_msg::kModuleFault, reinterpret_cast<uintptr_t>(reports_.back().c_str()), 0);
}

ResourceRecord* ResourceModule::AddPackRecord(const ResourcePackEntry& e) {
  NameHashKey key = e.Key();
  if (HasResource(key)) return nullptr;
  ResourceRecord& r = records_[key];
  r.key = key;
  r.kind = e.kind;
  r.class_code = MapResourceKind(e.kind);
  r.flags = ResourceRecord::kPackEntry;
  r.offset = e.offset;
  r.size = e.size;
  return &r;
}

uint32_t ResourceModule::LoadResourcePackFile(std::string_view path) {
  ResourcePackFile pack(path);
  // The pack reader has already closed its own handle, so a second one is opened for the records
  // to share. If only this second open fails, Error() is empty and just the first line is logged.
  std::FILE* shared = pack.IsOpen() ? OpenForReading(path) : nullptr;
  if (!shared) {
    ReportPackFailure("资源包" + std::string(path) + "加载失败!", pack.Error());
    return 0;
  }
  open_files_.emplace_back(shared);
  uint32_t walked = 0;
  pack.First();
  while (std::optional<ResourcePackEntry> e = pack.GetEntry()) {
    ++walked;
    if (ResourceRecord* r = AddPackRecord(*e)) r->file = shared;
    // Next leaves the cursor on the last entry when it returns false, and GetEntry would hand that
    // entry out again, so this break is what ends the walk of a pack with entries.
    if (!pack.Next(0)) break;
  }
  return walked;
}

uint32_t ResourceModule::LoadResourcePackImage(const void* image, size_t length) {
  ResourcePackImage pack(image, length);
  if (!pack.IsOpen()) {
    char text[64];
    std::snprintf(text, sizeof text, "资源包%" PRIxPTR "加载失败!", reinterpret_cast<uintptr_t>(image));
    ReportPackFailure(text, pack.Error());
    return 0;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(image);
  uint32_t walked = 0;
  pack.First();
  while (std::optional<ResourcePackEntry> e = pack.GetEntry()) {
    ++walked;
    if (ResourceRecord* r = AddPackRecord(*e)) {
      // The bytes are copied, so the records do not depend on the image after this call. With the
      // NUL, a 4-byte entry gives 5 bytes of data while size stays 4.
      r->data.assign(bytes + e->offset, bytes + e->offset + e->size);
      r->data.push_back(0);
      r->loaded = true;
    }
    if (!pack.Next(0)) break;
  }
  return walked;
}

bool ResourceModule::HasResource(const NameHashKey& key) const { return records_.count(key) != 0; }

const uint8_t* ResourceModule::GetBytes(const NameHashKey& key) {
  static const uint8_t kEmpty = 0;
  ResourceRecord* r = GetRecord(key);
  if (!r) return nullptr;
  // A block registered from memory can be empty, and its data() may then be null. The static byte
  // stands in for it, so null keeps meaning that there is no readable resource.
  return r->data.empty() ? &kEmpty : r->data.data();
}

bool ResourceModule::ReadBytes(ResourceRecord& r) {
  std::vector<uint8_t> block;
  if (!r.path.empty()) {
    std::unique_ptr<std::FILE, FileCloser> f(OpenForReading(r.path));
    if (!f || fseeko(f.get(), 0, SEEK_END) != 0) return false;
    off_t length = ftello(f.get());
    // The limit leaves room for the NUL within 32 bits: the longest file accepted has UINT32_MAX -
    // 1 bytes.
    if (length < 0 || uint64_t(length) >= UINT32_MAX) return false;
    block.resize(size_t(length) + 1);
    if (!ReadAt(f.get(), 0, block.data(), size_t(length))) return false;
    r.size = static_cast<uint32_t>(length);
  } else if (r.file) {
    block.resize(size_t(r.size) + 1);
    if (!ReadAt(r.file, r.offset, block.data(), r.size)) return false;
  } else {
    return false;
  }
  block.back() = 0;
  // The record takes the block only after a complete read. On failure loaded stays false, so a
  // later request tries again.
  r.data = std::move(block);
  r.loaded = true;
  return true;
}

ResourceRecord* ResourceModule::GetRecord(const NameHashKey& key) {
  auto it = records_.find(key);
  if (it == records_.end()) return nullptr;
  ResourceRecord& r = it->second;
  if (r.loaded) return &r;
  if (!ReadBytes(r)) {
    // The file went away or shrank since it was registered: no bytes rather
    // than a block of whatever the read left.
    if (!r.path.empty() || r.file) WriteGameLog("resource %08x %08x %08x cannot be read", key.h1, key.h2, key.h3);
    return nullptr;
  }
  return &r;
}

void ResourceModule::FreeByName(std::string_view name) { FreeResource(MakeResourceName(name).key); }

void ResourceModule::FreeResource(const NameHashKey& key) {
  // A pack's shared handle stays open for its other entries.
  records_.erase(key);
}
