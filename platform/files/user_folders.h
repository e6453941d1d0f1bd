#pragma once
// Where the program writes its own files (logs, the settings it changes,
// screenshots and other temporary files): the program folder while it can be
// written to, else a folder of the user's. Read-only files (skins, the
// program's ini defaults) stay in the program folder.
#include <string>

namespace plat {

// The program folder when it is writable, else the user's data folder
// ($XDG_DATA_HOME/<name>/, by default ~/.local/share/<name>/), created when
// missing. Ends with '/'. <name> is "wvbn" unless SetUserFolderName says otherwise.
std::string WritableFolder();
// The user's data folder alone, whether or not the program folder is writable.
std::string UserDataFolder();
// The base of every user's data folder: $XDG_DATA_HOME when it is absolute,
// else ~/.local/share. Ends with '/'; not created.
std::string DataHome();
void SetUserFolderName(std::string name);
// Whether the program folder counts as writable: 1 or 0 says so (tests; the
// superuser may write anywhere), -1 asks the system again.
void SetProgramFolderWritable(int writable);

}  // namespace plat
