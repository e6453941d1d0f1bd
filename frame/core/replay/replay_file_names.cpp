/*
 * Builds the paths a recording is written to from the hall's folder, the user id and two titles.
 * Both titles go through ReplayPathComponent before they enter a path. Folder is the common base:
 * MakeFilePath and RemoveWriteLeftovers take its empty answer as a stop, so neither touches a
 * folder that could not be named.
 */
#include "frame/core/replay/replay_file_names.h"

#include "engine/core/resources/engine_files.h"
#include "engine/core/util/format_text.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"

std::optional<std::string> ReplayPathComponent(std::string_view title) {
  std::string out;
  out.reserve(title.size());
  for (size_t i = 0; i < title.size(); ++i) {
    // Unsigned, because GBK bytes lie above 0x7F and would compare as negative where char is
    // signed.
    auto c = static_cast<unsigned char>(title[i]);
    // A GBK character's second byte may be '\' or '|': keep the pair whole.
    if (c >= 0x81 && c <= 0xFE && i + 1 < title.size()) {
      out += title[i];
      out += title[++i];
      continue;
    }
    // The last test catches high bytes that formed no pair, such as a lead byte ending the title.
    // "a:b" turns into "a_b".
    bool path_char = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                     c == '"' || c == '<' || c == '>' || c == '|' || c >= 0x80;
    out += path_char ? '_' : static_cast<char>(c);
  }
  // ".." holds no character to replace, yet as a folder it would climb out of the user's
  // directory.
  if (out.empty() || out == "." || out == "..") return std::nullopt;
  return out;
}

ReplayFileNames::ReplayFileNames(std::string hall_path, int user_id, std::string app_title, std::string title)
    : hall_(std::move(hall_path)), app_title_(std::move(app_title)), title_(std::move(title)), user_id_(user_id) {}

std::string ReplayFileNames::BaseName(const plat::LocalTime& t) const {
  // A title without a usable name still gives a file name, starting with "_", whereas Folder
  // refuses such a title.
  std::string name = ReplayPathComponent(title_).value_or("_");
  return FormatText("%s_%d年%d月%d日%d时%d分%d秒", name.c_str(), t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string ReplayFileNames::Folder() const {
  std::optional<std::string> game = ReplayPathComponent(app_title_);
  // Without the hall's folder the path would land wherever the program runs.
  if (!game || hall_.empty()) return {};
  return FormatText("%sreplays\\%d\\%s\\", hall_.c_str(), user_id_, game->c_str());
}

int ReplayFileNames::RemoveWriteLeftovers() const {
  const std::string folder = Folder();
  // A minute is longer than any write, so another client's file is left be.
  return folder.empty() ? 0 : plat::RemoveStaleWriteLeftovers(folder, "*.qprep", 60);
}

std::string ReplayFileNames::MakeFilePath(const plat::LocalTime& t) const {
  std::string folder = Folder();
  if (folder.empty()) {
    QrxLog("录像目录无法命名: %s", app_title_.c_str());
    return {};
  }
  if (!MakeDirectoryTree(folder, 1)) {
    QrxLog("录像目录无法建立: %s", folder.c_str());
    return {};
  }
  return folder + BaseName(t) + ".qprep";
}

bool ReplayFileNames::WriteUserFile(const std::string& user_name) const {
  // Tested here because this path is built without Folder and its own check.
  if (hall_.empty()) return false;
  std::string path = FormatText("%sreplays\\%d\\user.text", hall_.c_str(), user_id_);
  return WriteWholeFile(path, user_name.data(), user_name.size()) == 1;
}

std::string ReplayFileNames::SkinsFolder() const { return hall_ + "replays\\skins\\"; }

std::string ReplayFileNames::IconPath() const {
  std::optional<std::string> game = ReplayPathComponent(app_title_);
  return game && !hall_.empty() ? SkinsFolder() + "ico_" + *game + ".pps" : std::string();
}
