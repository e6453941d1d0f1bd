#pragma once
// The desktop's own file-open dialog: the desktop portal's over the session
// bus, else a program of the desktop (zenity or kdialog) started with an
// argument vector. Texts are GBK and paths the program's own (GBK, '\' or
// '/'); the dialog's UTF-8 answer comes back GBK.
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct FileChooserRequest {
  std::string title;        // e.g. "选择录像"
  std::string folder;       // where the dialog opens
  std::string filter_name;  // e.g. "Rep file"
  std::string pattern;      // e.g. "*.qprep"
  std::string file_name;    // the name the dialog proposes in the folder; may be empty
  // The X11 window the dialog belongs to and stays above (0: none).
  unsigned long parent = 0;
};

// The dialog programs tried, in order.
const std::vector<std::string>& DesktopChooserPrograms();
// The command line of `program` (a name of DesktopChooserPrograms) for the request.
std::vector<std::string> DesktopChooserCommand(const std::string& program, const FileChooserRequest& request);
// The first of `programs` found in PATH (full path), or empty. Only inside a
// desktop session (DISPLAY or WAYLAND_DISPLAY set).
std::string FindDesktopChooser(const std::vector<std::string>& programs = DesktopChooserPrograms());

// What the user chose: the path (empty when the user cancelled), or nullopt
// when the desktop has neither the portal's dialog nor a dialog program.
// Blocks until the dialog closes. Only inside a desktop session.
std::optional<std::string> ChooseFileWithDesktop(const FileChooserRequest& request,
                                                 const std::vector<std::string>& programs = DesktopChooserPrograms());

// Runs argv with its standard output read into `out`; the exit status, or
// nullopt when it could not be started.
std::optional<int> RunCapturingOutput(const std::vector<std::string>& argv, std::string* out);
// The same, the program's window kept above the X11 window `parent` once it shows (0: none).
std::optional<int> RunCapturingOutput(const std::vector<std::string>& argv, std::string* out, unsigned long parent);
// The same, with `extra_env` ("NAME=value") over the program's environment.
std::optional<int> RunCapturingOutput(const std::vector<std::string>& argv, std::string* out, unsigned long parent,
                                      const std::vector<std::string>& extra_env);

// What the dialog program's environment gains: a GTK dialog keeps its
// settings (its last folder, its size) through dconf, which needs the
// session bus; without one each change is a dconf warning on the terminal,
// so they are kept in memory instead.
std::vector<std::string> DesktopChooserEnvironment();

}  // namespace plat
