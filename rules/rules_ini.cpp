/*
 * Builds paths to ini files in the program's folder; both getters go through one case-blind
 * lookup, which returns a path even when no file exists.
 */
#include "rules/rules_ini.h"

#include "platform/files/files.h"
#include "platform/files/folder_lookup.h"
#include "platform/files/program_name.h"

std::string FindBesideProgram(const std::string& name) {
  const std::string& folder = plat::ProgramFolder();
  if (auto found = plat::FindFileInFolder(folder, name)) return plat::JoinPath(folder, *found);
  return plat::JoinPath(folder, name);
}

std::string GetSvrIniPath() { return FindBesideProgram("WvBnSvr.ini"); }

std::string GetSvrIniPathByName() {
  const std::string program = plat::ProgramFileName();
  if (program.empty()) return std::string();
  // A program named "wvbn" gives "wvbnsvr.ini"; a shorter name is used whole.
  return FindBesideProgram(program.substr(0, 4) + "svr.ini");
}
