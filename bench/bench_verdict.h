#pragma once
// What every benchmark program shares: a reporter that keeps every
// repetition's time, and the verdict lines that `./run.sh bench` gathers.
// Each case runs in repetitions interleaved at random with the others (so a
// case and its floor alternate, and a burst of load on the machine hits both),
// and is judged on the median; the spread of the repetitions is printed beside
// it, with the CPU model and the load. A verdict line reads
//   [HELD] what  1.23x  (goal <= 2.00x)  spread 1.10-1.31x
// and the program's exit status says whether any goal was missed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace bench {

// A measured value: the median of the repetitions and their range.
struct Stat {
  double median = 0;
  double low = 0;
  double high = 0;
};

inline double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline Stat StatOf(const std::vector<double>& v) {
  if (v.empty()) return {};
  return Stat{MedianOf(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

// The processor's model name as the kernel reports it.
inline std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) {
      const size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  return "unknown CPU";
}

inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Times per iteration by benchmark name (as printed, arguments included), in
// the reporter's unit. Real time unless `cpu` is set.
class TimeReporter : public benchmark::ConsoleReporter {
 public:
  explicit TimeReporter(bool cpu = false) : cpu_(cpu) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // Shown: the aggregates of repeated runs (median, spread), every run otherwise.
    std::vector<Run> shown;
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate) shown.push_back(r);
    ConsoleReporter::ReportRuns(shown.empty() ? runs : shown);
    for (const Run& r : runs) {
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      // One repetition that ended in error leaves the case unmeasured, however the others went.
      if (r.error_occurred) {
        failed_.insert(name);
        continue;
      }
      if (r.run_type == Run::RT_Iteration) {
        samples_[name].push_back(cpu_ ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime());
        for (const auto& [counter, value] : r.counters) counter_samples_[name + "#" + counter].push_back(value.value);
      }
    }
  }

  // The median over the repetitions; 0 when the benchmark did not run or any repetition failed.
  double Time(const std::string& name) const { return TimeStat(name).median; }
  Stat TimeStat(const std::string& name) const {
    if (failed_.count(name)) return {};
    auto it = samples_.find(name);
    return it == samples_.end() ? Stat{} : StatOf(it->second);
  }
  // The median of a counter over repetitions; 0 when missing.
  double MedianCounter(const std::string& name, const std::string& counter) const {
    return CounterStat(name, counter).median;
  }
  Stat CounterStat(const std::string& name, const std::string& counter) const {
    if (failed_.count(name)) return {};
    auto it = counter_samples_.find(name + "#" + counter);
    return it == counter_samples_.end() ? Stat{} : StatOf(it->second);
  }
  // median(a) / median(b), the range that of a's repetitions over b's
  // median; zeros when either is missing.
  Stat RatioStat(const std::string& a, const std::string& b) const {
    const Stat x = TimeStat(a), y = TimeStat(b);
    if (x.median <= 0 || y.median <= 0) return {};
    return Stat{x.median / y.median, x.low / y.median, x.high / y.median};
  }
  double Ratio(const std::string& a, const std::string& b) const { return RatioStat(a, b).median; }

 private:
  bool cpu_;
  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, std::vector<double>> counter_samples_;
  std::set<std::string> failed_;
};

// Collects goals; a value of 0 (not measured) counts as missed.
class Verdicts {
 public:
  void AtMost(const char* what, double value, double goal) { Line(what, Stat{value, 0, 0}, goal, value > 0 && value <= goal, "<="); }
  void AtMost(const char* what, const Stat& s, double goal) { Line(what, s, goal, s.median > 0 && s.median <= goal, "<="); }
  void AtLeast(const char* what, double value, double goal) { Line(what, Stat{value, 0, 0}, goal, value >= goal, ">="); }
  void AtLeast(const char* what, const Stat& s, double goal) { Line(what, s, goal, s.median >= goal, ">="); }
  // A goal on an amount rather than a ratio.
  void AtMostAmount(const char* what, double value, double goal, const char* unit) {
    AtMostAmount(what, Stat{value, 0, 0}, goal, unit);
  }
  void AtMostAmount(const char* what, const Stat& s, double goal, const char* unit, int decimals = 1) {
    const bool held = s.median > 0 && s.median <= goal;
    if (!held) ++missed_;
    if (s.median > 0)
      std::printf("[%s] %-52s %7.*f %s  (goal <= %.*f %s)%s\n", held ? "HELD" : "MISSED", what, decimals, s.median, unit,
                  decimals, goal, unit, Spread(s, decimals == 1 ? "%.1f" : decimals == 2 ? "%.2f" : "%.3f").c_str());
    else
      std::printf("[MISSED] %-52s not measured  (goal <= %.*f %s)\n", what, decimals, goal, unit);
    std::fflush(stdout);
  }
  // Not a goal: printed beside the verdicts for reference.
  static void Note(const char* what, double value) { std::printf("  [note] %-52s %7.2fx\n", what, value); }
  static void Note(const char* what, const Stat& s) {
    std::printf("  [note] %-52s %7.2fx%s\n", what, s.median, Spread(s, "%.2fx").c_str());
  }

  static void NoteAmount(const char* what, const Stat& s, const char* unit) {
    std::printf("  [note] %-52s %7.1f %s%s\n", what, s.median, unit, Spread(s, "%.1f").c_str());
  }

  int Missed() const { return missed_; }
  int ExitCode() const { return missed_ ? 1 : 0; }

 private:
  static std::string Spread(const Stat& s, const char* format) {
    if (s.low <= 0 && s.high <= 0) return "";
    char low[32], high[32];
    std::snprintf(low, sizeof low, format, s.low);
    std::snprintf(high, sizeof high, format, s.high);
    return std::string("  spread ") + low + "-" + high;
  }
  void Line(const char* what, const Stat& s, double goal, bool held, const char* op) {
    if (!held) ++missed_;
    if (s.median > 0)
      std::printf("[%s] %-52s %7.2fx  (goal %s %.2fx)%s\n", held ? "HELD" : "MISSED", what, s.median, op, goal,
                  Spread(s, "%.2fx").c_str());
    else
      std::printf("[MISSED] %-52s not measured  (goal %s %.2fx)\n", what, op, goal);
    std::fflush(stdout);
  }
  int missed_ = 0;
};

// A folder of the bench's own for what the code under it writes (its logs),
// given as the program folder and removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qp-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      path_ = pattern;
      plat::SetProgramFolder(path_);
    }
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::string path_;
};

// The machine the figures were taken on, printed before the verdicts.
inline void PrintMachine() {
  std::printf("cpu: %s; load %s\n", CpuModel().c_str(), LoadAverage().c_str());
}

// Runs the benchmarks named on the command line, then `judge(times,
// verdicts)` after a blank line; returns the exit status. Unless the command
// line says otherwise, each case runs in QP_BENCH_REPETITIONS (9)
// repetitions interleaved at random with the other cases.
template <class Judge>
int RunAndJudge(int argc, char** argv, Judge judge, bool cpu = false) {
  std::vector<std::string> extra;
  auto given = [&](const char* flag) {
    for (int i = 1; i < argc; ++i)
      if (std::string(argv[i]).rfind(flag, 0) == 0) return true;
    return false;
  };
  const char* env = std::getenv("QP_BENCH_REPETITIONS");
  if (!given("--benchmark_repetitions")) extra.push_back(std::string("--benchmark_repetitions=") + (env ? env : "9"));
  if (!given("--benchmark_enable_random_interleaving")) extra.push_back("--benchmark_enable_random_interleaving=true");
  std::vector<char*> args(argv, argv + argc);
  for (std::string& e : extra) args.push_back(e.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  ScratchFolder scratch;
  PrintMachine();
  benchmark::Initialize(&count, args.data());
  TimeReporter times(cpu);
  benchmark::RunSpecifiedBenchmarks(&times);
  std::printf("\n");
  PrintMachine();
  Verdicts verdicts;
  judge(times, verdicts);
  benchmark::Shutdown();
  return verdicts.ExitCode();
}

}  // namespace bench
