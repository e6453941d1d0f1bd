#include "platform/files/folder_lookup.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "platform/files/files.h"

namespace plat {

namespace {

struct Answer {
  std::string folder, name;
  std::string native;  // the folder's path on the disk
  dev_t dev = 0;
  ino_t ino = 0;
  timespec changed{};  // the folder's modification time before it was listed
  std::optional<std::string> found;
  uint64_t used = 0;
};

constexpr size_t kAnswers = 4;
// A listing made within this many seconds of the folder's last change is not
// kept: a second change in the same tick of the file system's clock would
// leave the folder's time as it was.
constexpr time_t kSettleSeconds = 2;

// Made at the first lookup, which may come from a static's constructor,
// and never destroyed, as a static's destructor may look too.
struct Answers {
  std::mutex mutex;
  std::array<Answer, kAnswers> answers;
  uint64_t uses = 0;
};
Answers& TheAnswers() {
  static Answers* const answers = new Answers;
  return *answers;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::optional<std::string> List(std::string_view folder, std::string_view name) {
  for (const FoundFile& f : FindFiles(JoinPath(folder, name)))
    if (!f.is_directory) return f.name;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindFileInFolder(std::string_view folder, std::string_view name) {
  Answers& all = TheAnswers();
  std::lock_guard<std::mutex> lk(all.mutex);
  std::array<Answer, kAnswers>& answers = all.answers;
  uint64_t& uses = all.uses;
  Answer* kept = nullptr;
  for (Answer& a : answers)
    if (a.used != 0 && a.folder == folder && a.name == name) kept = &a;
  const std::string native = kept ? kept->native : ToNativePath(folder.empty() ? std::string_view(".") : folder);
  struct stat st{};
  if (::stat(native.c_str(), &st) != 0) {
    if (kept) *kept = Answer{};
    return List(folder, name);
  }
  if (kept && kept->dev == st.st_dev && kept->ino == st.st_ino && SameTime(kept->changed, st.st_mtim)) {
    kept->used = ++uses;
    return kept->found;
  }
  std::optional<std::string> found = List(folder, name);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec - st.st_mtim.tv_sec < kSettleSeconds) {
    if (kept) *kept = Answer{};
    return found;
  }
  if (!kept) {
    kept = &answers[0];
    for (Answer& a : answers)
      if (a.used < kept->used) kept = &a;
  }
  *kept = Answer{std::string(folder), std::string(name), native, st.st_dev, st.st_ino, st.st_mtim, found, ++uses};
  return found;
}

}  // namespace plat
