/*
 * Gathers replay files from a folder tree, sorts them by bare file name in descending order and
 * shows such a list as rows. Fill keeps the order it is given, so sorting has to come first. A
 * row's number is also its index in paths_, which is how PathAt finds the file of a picked row.
 */
#include "frame/core/replay/replay_file_list.h"

#include <algorithm>

#include "platform/files/files.h"
#include "platform/text/text_codec.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;

void Collect(const std::string& folder, int depth, std::vector<std::string>* out) {
  for (const plat::FoundFile& f : plat::FindFiles(folder + "*")) {
    if (f.is_directory) {
      // At depth 0 sub-folders are skipped, which ends the recursion; the default 3 reaches three
      // levels below the folder.
      if (depth > 0) Collect(folder + f.name + "\\", depth - 1, out);
    } else if (plat::WildcardMatch("*.qprep", f.name)) {
      out->push_back(folder + f.name);
    }
  }
}

std::string FileName(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::vector<std::string> ListReplayFiles(const std::string& folder, int depth) {
  std::vector<std::string> paths;
  // With a separator appended, an empty folder would become the drive's root.
  if (folder.empty()) return paths;
  std::string base = folder;
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  Collect(base, depth, &paths);
  // The names end in the recording's date and time: the last game comes first.
  std::sort(paths.begin(), paths.end(),
            [](const std::string& a, const std::string& b) { return FileName(a) > FileName(b); });
  return paths;
}

void ReplayFileList::Fill(const std::vector<std::string>& paths, uint32_t owner, uint32_t code) {
  Create(kRowWidth, kRowHeight, kDefaultFontSize, kColourKey);
  paths_.assign(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(std::min(paths.size(), kMaxRows)));
  for (size_t i = 0; i < paths_.size(); ++i) {
    const EngineEvent pick{owner, code, static_cast<uintptr_t>(i), 0};
    AddItem(FileName(paths_[i]).c_str(), &pick, 0);
  }
}
