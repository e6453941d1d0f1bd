#pragma once
// The replay folder's files as a list drawn by the engine, for a desktop
// without a file dialog of its own: one row a file, newest name first; a
// picked row sends {owner, code, row} and the list closes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/widgets/menu_object.h"

// The .qprep files under `folder` (GBK, ending with '\' or '/') and its
// sub-folders down to `depth` levels, as full paths, names descending.
std::vector<std::string> ListReplayFiles(const std::string& folder, int depth = 3);

class ReplayFileList : public MenuObject {
 public:
  static constexpr int32_t kRowWidth = 360;
  static constexpr int32_t kRowHeight = 22;
  static constexpr size_t kMaxRows = 20;

  // Rows for the paths (at most kMaxRows); the caption is the file's name.
  void Fill(const std::vector<std::string>& paths, uint32_t owner, uint32_t code);
  // The path of a row, empty past the end.
  std::string PathAt(size_t row) const { return row < paths_.size() ? paths_[row] : std::string(); }
  size_t GetPathCount() const { return paths_.size(); }

 private:
  std::vector<std::string> paths_;
};
