#pragma once
// What the benches that run the whole program share: the program's folder,
// the local server, and the figures of a running process read from /proc.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/child_process.h"
#include "tests/common/local_server_run.h"
#include "tests/common/program_folder.h"
#include "tests/common/pump_until.h"

namespace bench {

namespace fs = std::filesystem;

// The build's paths are literals, so the program's text (GBK); the system
// takes them as the disk names them.
inline const std::string kServerBin = plat::ToNativePath(QP_SERVER_BIN);
inline const std::string kHallBin = plat::ToNativePath(QP_HALL_BIN);

using Child = ChildProcess;

inline int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first child process of `parent`, or 0.
inline pid_t ChildOf(pid_t parent) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const std::string stat = ReadFile(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

// VmRSS of a process in MB (10^6 bytes), 0 when unknown.
inline double ResidentMB(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024.0 / 1e6;
  return 0;
}

// What a process used, as /proc counts it.
struct Usage {
  // The run time of the living threads, from the scheduler's nanosecond
  // count: the 10 ms ticks of /proc/<pid>/stat make a share of 0.05% one tick.
  double cpu_s = 0;
  long switches = 0;
  // Each living thread's switches and run time (ns), by thread id.
  std::map<pid_t, long> threads;
  std::map<pid_t, unsigned long long> thread_ns;
  bool ok = false;

  // The switches since `earlier`, thread by thread: a thread that ended
  // between the two readings took its count along, and the difference of the
  // sums would go down, even below zero. What such a thread did in between is
  // not seen; a thread started in between counts whole.
  long SwitchesSince(const Usage& earlier) const {
    long n = 0;
    for (const auto& [tid, count] : threads) {
      const auto it = earlier.threads.find(tid);
      n += count - (it == earlier.threads.end() ? 0 : it->second);
    }
    return n;
  }
  // The run time since `earlier`, thread by thread, as the switches are.
  double CpuSecondsSince(const Usage& earlier) const {
    unsigned long long ns = 0;
    for (const auto& [tid, t] : thread_ns) {
      const auto it = earlier.thread_ns.find(tid);
      const unsigned long long before = it == earlier.thread_ns.end() ? 0 : it->second;
      ns += t >= before ? t - before : 0;
    }
    return double(ns) / 1e9;
  }
};

// The run time (ns) and context switches of every thread of a process,
// from /proc.
inline Usage UsageOf(pid_t pid) {
  Usage u;
  const std::string base = "/proc/" + std::to_string(pid);
  std::error_code ec;
  unsigned long long total_ns = 0;
  for (const auto& task : fs::directory_iterator(base + "/task", ec)) {
    const pid_t tid = static_cast<pid_t>(std::atol(task.path().filename().c_str()));
    // First field: time spent on a CPU, in nanoseconds.
    const std::string sched = ReadFile(task.path() / "schedstat");
    if (sched.empty()) continue;  // the thread ended between the listing and the read
    const unsigned long long ns = std::strtoull(sched.c_str(), nullptr, 10);
    std::istringstream status(ReadFile(task.path() / "status"));
    std::string line;
    long n = 0;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        n += std::atol(line.c_str() + line.find(':') + 1);
    }
    u.switches += n;
    u.threads[tid] = n;
    u.thread_ns[tid] = ns;
    total_ns += ns;
  }
  if (ec || u.thread_ns.empty()) return u;
  u.cpu_s = double(total_ns) / 1e9;
  u.ok = true;
  return u;
}

// A fresh program folder as the installer leaves it: the client, the tests'
// keys, the skins and the settings file.
inline bool PrepareFolder(const fs::path& work, const char* who) {
  std::error_code ec;
  fs::remove_all(work, ec);
  const std::string error = qp_test::AssembleProgramFolder(work.string(), QP_WVBN_BIN, QP_SKIN_DIST);
  if (!error.empty()) std::fprintf(stderr, "%s: %s\n", who, error.c_str());
  return error.empty();
}

// The local server on a free port of its own; the port, or "" when it did
// not start.
inline std::string StartServer(const fs::path& work, std::unique_ptr<Child>& server,
                               std::vector<std::string> extra_args = {}) {
  std::vector<std::string> args{kServerBin, "--port", "0", "--port-file", (work / "port").string(), "--secrets",
                                (work / "secrets.ini").string(), "--dir", work.string(),
                                // the benches wait for its seat lines
                                "--verbose"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  server = std::make_unique<Child>(args, std::vector<std::string>{}, (work / "server.out").string());
  const int port = qp_test::WaitForPortFile((work / "port").string(), std::chrono::seconds(5));
  return port ? std::to_string(port) : std::string();
}

// Whether the server says the user sits at a table before `seconds` have
// passed since `start` (NowNs()), looking every `every`; when not, says so on
// stderr as `who`, with the hall's output.
inline bool WaitSeated(const fs::path& work, const char* who, double seconds, int64_t start,
                       std::chrono::milliseconds every) {
  const auto left = std::chrono::milliseconds(int64_t(seconds * 1e3) - (NowNs() - start) / 1000000);
  const bool seated = qp_test::PumpUntil(
      [&] { return ReadFile(work / "server.out").find("sits at table") != std::string::npos; },
      qp_test::SleepStep(every), left);
  if (!seated)
    std::fprintf(stderr, "%s: the user was not seated within %.0f s\n%s", who, seconds,
                 ReadFile(work / "hall.out").c_str());
  return seated;
}

// The bench's own folder, gone when the bench ends however it ends.
struct WorkFolder {
  explicit WorkFolder(const std::string& name)
      : path(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {}
  ~WorkFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

}  // namespace bench
