#pragma once
// Where the recorder writes: "<hall>replays\<user id>\<application title>\"
// holds "<title>_<date and time>.qprep", with "user.text" (the user's name)
// beside the user's folder and the game icon under "replays\skins\". Titles
// come from the hall: path characters in them become '_', and a title that
// would name "." or ".." gives no folder at all.
#include <optional>
#include <string>
#include <string_view>

#include "platform/messages/clock.h"

// The title as one path component (GBK-aware); nullopt for "", "." and "..".
[[nodiscard]] std::optional<std::string> ReplayPathComponent(std::string_view title);

class ReplayFileNames {
 public:
  // `title` names the files: the match title in a match room, else the
  // application title, which also names the folder.
  ReplayFileNames(std::string hall_path, int user_id, std::string app_title, std::string title);

  // "<title>_2016年3月5日9时7分3秒" (no leading zeros).
  std::string BaseName(const plat::LocalTime& t) const;
  // The folder of the user's replays of this game; empty when the title has no
  // safe name or the hall's folder is not known.
  std::string Folder() const;
  // Removes the halves of replays a kill cut short in Folder(); the count.
  int RemoveWriteLeftovers() const;
  // Creates the folder and answers the new file's path; empty when that fails.
  std::string MakeFilePath(const plat::LocalTime& t) const;
  // "<hall>replays\<user id>\user.text" holding the name, without a line end.
  [[nodiscard]] bool WriteUserFile(const std::string& user_name) const;
  std::string SkinsFolder() const;
  // Empty when the title has no safe name.
  std::string IconPath() const;

 private:
  std::string hall_, app_title_, title_;
  int user_id_;
};
