/*
 * Builds a MIME package and a desktop entry from one FileTypeAssociation and writes or removes
 * them as a pair. The MIME type and both file names come from the same reduced type name, so
 * unregistering finds the files only with the type_name and data_home they were registered with.
 * Each value is escaped for the format it goes into: XML for the package, entry and Exec rules for
 * the desktop file. The database tools are started only after a file was written or one was found
 * to remove.
 */
#include "platform/files/file_type_registry.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "platform/files/files.h"
#include "platform/system/process.h"
#include "platform/files/user_folders.h"

namespace plat {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for a negative char, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Base(std::string data_home) {
  if (data_home.empty()) data_home = DataHome();
  // A folder that already ends in '/' comes back unchanged, so RegisterFileType can pass its
  // finished base through the path functions, which call this again.
  if (data_home.back() != '/') data_home += '/';
  return data_home;
}

// Only safe characters of the type name go into the MIME type and file names.
std::string SafeName(std::string_view type_name) {
  std::string name;
  // "QpReplay" becomes "qpreplay". Names that differ only in case or in dropped characters give
  // the same result, and so the same files.
  for (char c : Lower(type_name))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') name += c;
  return name;
}

std::string FileStem(const FileTypeAssociation& type) { return "wvbn-" + SafeName(type.type_name); }

// The result goes into element text and into double-quoted attributes, so quotes are replaced as
// well as markup characters.
std::string XmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// A desktop entry's string value: no line may end inside it.
std::string EntryValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

bool WriteIfChanged(const std::string& path, const std::string& text, bool* changed) {
  auto old = ReadWholeFile(path);
  // Equal text counts as success but leaves `changed` alone, so registering again at each start
  // costs no write and no refresh.
  if (old && *old == text) return true;
  // The folder keeps its final '/', as rfind's index is raised by one.
  std::string folder = path.substr(0, path.rfind('/') + 1);
  if (!CreateDirectoryTree(folder) || !WriteWholeFile(path, text)) return false;
  *changed = true;
  return true;
}

std::string FindTool(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // For "/usr/bin:/bin", 13 characters long, `start` goes 0, 9, 14 and the loop ends. Using <=
  // lets an empty last entry be looked at too.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    // Empty and relative entries are passed over, so the tool found does not depend on the current
    // folder.
    if (!dir.empty() && dir[0] == '/') {
      std::string file = JoinPath(dir, name);
      if (::access(file.c_str(), X_OK) == 0) return file;
    }
    start = end + 1;
  }
  return {};
}

void RefreshDatabases(const std::string& base) {
  std::string mime = FindTool("update-mime-database");
  // A tool that is not installed is skipped, and the outcome of starting one is ignored: the files
  // are already in place.
  if (!mime.empty()) (void)SpawnDetached({mime, ToNativePath(base + "mime")});
  std::string desktop = FindTool("update-desktop-database");
  if (!desktop.empty()) (void)SpawnDetached({desktop, ToNativePath(base + "applications")});
}

}  // namespace

std::string FileTypeMimeType(std::string_view type_name) { return "application/x-" + SafeName(type_name); }

std::string FileTypeMimePackagePath(const FileTypeAssociation& type, std::string data_home) {
  return Base(std::move(data_home)) + "mime/packages/" + FileStem(type) + ".xml";
}

std::string FileTypeDesktopEntryPath(const FileTypeAssociation& type, std::string data_home) {
  return Base(std::move(data_home)) + "applications/" + FileStem(type) + ".desktop";
}

std::string FileTypeMimePackage(const FileTypeAssociation& type) {
  std::string glob = "*" + type.extension;
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + XmlEscape(FileTypeMimeType(type.type_name)) + "\">\n"
      "    <comment>" + XmlEscape(type.description) + "</comment>\n"
      "    <glob pattern=\"" + XmlEscape(glob) + "\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  return xml;
}

std::string QuoteExecArgument(std::string_view argument) {
  // Reserved characters make the argument quoted; inside the quotes the four
  // characters below take a backslash. A literal percent sign is doubled.
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty argument needs quotes too, or it would vanish from the command line.
  bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string out;
  for (char c : argument) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out = "\"" + out + "\"";
  // Two layers of escaping apply in this order. For a\b the Exec rule quotes it and doubles the
  // backslash, then EntryValue doubles both, leaving four in the file.
  return EntryValue(out);
}

std::string FileTypeDesktopEntry(const FileTypeAssociation& type) {
  std::string exec;
  for (const std::string& argument : type.command) exec += QuoteExecArgument(argument) + " ";
  // The launcher puts the opened file's path in place of %f. It is added raw because
  // QuoteExecArgument would double the percent sign.
  exec += "%f";
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" + EntryValue(type.description) + "\n"
      "Exec=" + exec + "\n"
      "MimeType=" + EntryValue(FileTypeMimeType(type.type_name)) + ";\n"
      "NoDisplay=true\n"
      "Terminal=false\n";
  if (!type.icon_path.empty()) entry += "Icon=" + EntryValue(type.icon_path) + "\n";
  if (!type.window_class.empty()) entry += "StartupWMClass=" + EntryValue(type.window_class) + "\n";
  return entry;
}

bool RegisterFileType(const FileTypeAssociation& type, std::string data_home, bool refresh_databases) {
  std::string base = Base(std::move(data_home));
  bool changed = false;
  // Each file is tried even when the other fails, as each registry key was.
  bool mime = WriteIfChanged(FileTypeMimePackagePath(type, base), FileTypeMimePackage(type), &changed);
  bool desktop = WriteIfChanged(FileTypeDesktopEntryPath(type, base), FileTypeDesktopEntry(type), &changed);
  // One flag serves both files, so the databases are refreshed once even when both were written.
  if (changed && refresh_databases) RefreshDatabases(base);
  return mime && desktop;
}

bool UnregisterFileType(const FileTypeAssociation& type, std::string data_home, bool refresh_databases) {
  std::string base = Base(std::move(data_home));
  std::string mime = FileTypeMimePackagePath(type, base);
  std::string desktop = FileTypeDesktopEntryPath(type, base);
  // Looked up before the removal, since afterwards nothing tells whether there was anything to
  // refresh for.
  bool had = FileExists(mime) || FileExists(desktop);
  RemoveFile(mime);
  RemoveFile(desktop);
  if (had && refresh_databases) RefreshDatabases(base);
  // The result is judged by what is left, not by RemoveFile, which also returns false for a file
  // that was never there.
  return !FileExists(mime) && !FileExists(desktop);
}

}  // namespace plat
