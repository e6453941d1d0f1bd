#pragma once
// Engine module 1001: every resource the engine can use, from loose files,
// folders, .qzr packs on disk or in memory, and blocks built in memory,
// handed out by NameHashKey. Bytes are read on first request (a NUL is kept
// after them); memory packs are copied at once. Loose files are opened only
// while their bytes are read, so a folder of many files holds no descriptors.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/modules/engine_module.h"
#include "engine/core/util/name_hash.h"
#include "engine/core/resources/resource_pack.h"

struct ResourceRecord {
  static constexpr uint32_t kOwnSource = 17;  // loose file or memory block
  static constexpr uint32_t kPackEntry = 33;  // the handle belongs to the pack

  NameHashKey key;
  uint32_t kind = 0;
  uint32_t class_code = 0;
  std::string path;          // loose file: opened on demand
  std::FILE* file = nullptr;  // pack entry on disk: the pack's shared handle
  uint32_t flags = 0;
  uint32_t offset = 0;
  uint32_t size = 0;  // a loose file's is known once read
  std::vector<uint8_t> data;
  bool loaded = false;  // data holds the bytes (memory blocks and memory packs from the start)
};

class ResourceModule : public EngineModule {
 public:
  ResourceModule() = default;
  ~ResourceModule() override;

  int Initial() override { return 1; }
  void Release() override;
  int Run() override { return 1; }
  uint32_t IdleFor(uint32_t /*now*/) const override { return kNoDeadline; }
  uint32_t GetID() const override { return kResourceModuleId; }
  const char* GetName() const override { return "ResourceModule"; }
  int32_t OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;

  // {0, 0, 0} when the file cannot be opened. `alias` replaces the title.
  virtual NameHashKey LoadFile(std::string_view path, std::string_view alias = {});
  // The block is served as given, without a NUL behind it.
  virtual NameHashKey RegisterMemory(std::string_view name, std::vector<uint8_t> data);
  // Files of the folder (not its subfolders); the count includes files that
  // then fail to open.
  virtual uint32_t ScanFolder(std::string_view folder);
  // The number of entries walked, duplicates included; 0 when the pack
  // cannot be opened or is refused.
  virtual uint32_t LoadResourcePackFile(std::string_view path);
  virtual uint32_t LoadResourcePackImage(const void* image, size_t length);
  virtual bool HasResource(const NameHashKey& key) const;
  // The bytes (record size of them, then a NUL for bytes read from a file or
  // pack), or null.
  virtual const uint8_t* GetBytes(const NameHashKey& key);
  // The record with its bytes present, or null; valid until the key is freed.
  virtual ResourceRecord* GetRecord(const NameHashKey& key);
  virtual void FreeByName(std::string_view name);
  virtual void FreeResource(const NameHashKey& key);

  size_t Count() const { return records_.size(); }
  size_t OpenFileCount() const { return open_files_.size(); }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  void ReportPackFailure(std::string text, const std::string& why);
  // The record of a pack entry, or null when its name is taken already (the
  // first pack that names a resource keeps it).
  ResourceRecord* AddPackRecord(const ResourcePackEntry& entry);
  [[nodiscard]] bool ReadBytes(ResourceRecord& record);

  std::map<NameHashKey, ResourceRecord, NameHashKeyOrder> records_;
  std::vector<std::unique_ptr<std::FILE, FileCloser>> open_files_;  // packs' shared handles
  // Texts posted to the error sink stay alive as long as the module.
  std::deque<std::string> reports_;
};
