#pragma once
// A file type registered the Linux way, in the place of the Windows
// registry's class keys: a MIME type with a glob for the extension and a
// desktop entry that opens such files, both in the user's data folder
// (mime/packages/ and applications/). The files' texts and the paths they
// hold are UTF-8; `data_home` is a path of the program's, as every folder.
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct FileTypeAssociation {
  std::string extension;    // ".qprep"
  std::string type_name;    // "QpReplay": names the MIME type and the files
  std::string description;  // shown by file managers
  std::string icon_path;    // absolute; empty for none
  // The program and its leading arguments; the file's path follows them.
  std::vector<std::string> command;
  // The class of the program's windows, so that the desktop groups them with the entry; may be empty.
  std::string window_class;
};

// The MIME type of a type name: "application/x-" and the name in lower case
// (letters, digits, "-" and "_" only).
std::string FileTypeMimeType(std::string_view type_name);
// The two files' paths under `data_home` (DataHome() when empty).
std::string FileTypeMimePackagePath(const FileTypeAssociation& type, std::string data_home = "");
std::string FileTypeDesktopEntryPath(const FileTypeAssociation& type, std::string data_home = "");

// The two files' contents.
std::string FileTypeMimePackage(const FileTypeAssociation& type);
std::string FileTypeDesktopEntry(const FileTypeAssociation& type);
// One argument as the desktop-entry rules quote it in an Exec value, with
// the string escapes of the entry's values applied.
std::string QuoteExecArgument(std::string_view argument);

// Writes both files (only when they changed) and asks the MIME and desktop
// databases to refresh when their tools are there. False when a file could
// not be written.
[[nodiscard]] bool RegisterFileType(const FileTypeAssociation& type, std::string data_home = "",
                      bool refresh_databases = true);
// Removes both files; true when neither is left.
bool UnregisterFileType(const FileTypeAssociation& type, std::string data_home = "",
                        bool refresh_databases = true);

}  // namespace plat
