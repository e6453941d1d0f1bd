#pragma once
// qp-local-hall run to its end as a child process, with its standard output
// (and so its client's) in a file and the hall link in a folder of the test.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/files/files.h"

extern char** environ;

// The hall's exit status, or -1. $QP_TEST_PROGRAM_FOLDER is the test
// client's program folder; other QP_ settings of the test are not passed on.
inline int RunHall(const std::string& hall, const std::vector<std::string>& args, const std::string& out_file,
                   const std::string& link_dir, const std::string& program_folder) {
  std::vector<std::string> env_text = {"QP_HALL_LINK_DIR=" + link_dir, "QP_TEST_PROGRAM_FOLDER=" + program_folder,
                                       "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("QP_", 0) != 0) env_text.push_back(v);
  }
  std::vector<char*> env;
  for (std::string& v : env_text) env.push_back(v.data());
  env.push_back(nullptr);
  // The hall as the build names it, a literal: the program's text of the path.
  std::vector<std::string> argv_text = {plat::ToNativePath(hall)};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
