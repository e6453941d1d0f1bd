#pragma once
// What every benchmark program shares: a reporter that keeps each run's time
// (the median where runs are repeated), and the verdict lines that
// `./run.sh bench` gathers. A verdict line reads
//   [HELD] what  1.23x  (goal <= 2.00x)
// and the program's exit status says whether any goal was missed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Times per iteration by benchmark name (as printed, arguments included), in
// the reporter's unit. Real time unless `cpu` is set.
class TimeReporter : public benchmark::ConsoleReporter {
 public:
  explicit TimeReporter(bool cpu = false) : cpu_(cpu) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const double t = cpu_ ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      if (r.run_type == Run::RT_Iteration && !medians_.count(name)) times_[name] = t;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[name] = t;
        medians_[name] = true;
        for (const auto& [counter, value] : r.counters) counters_[name + "#" + counter] = value.value;
      }
    }
  }

  // 0 when the benchmark did not run or failed.
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }
  // The median of a counter over repetitions; 0 when missing.
  double MedianCounter(const std::string& name, const std::string& counter) const {
    auto it = counters_.find(name + "#" + counter);
    return it == counters_.end() ? 0 : it->second;
  }
  // a / b, or 0 when either is missing.
  double Ratio(const std::string& a, const std::string& b) const {
    const double x = Time(a), y = Time(b);
    return x > 0 && y > 0 ? x / y : 0;
  }

 private:
  bool cpu_;
  std::map<std::string, double> times_;
  std::map<std::string, bool> medians_;
  std::map<std::string, double> counters_;
};

// Collects goals; a value of 0 (not measured) counts as missed.
class Verdicts {
 public:
  void AtMost(const char* what, double value, double goal) { Line(what, value, goal, value > 0 && value <= goal, "<="); }
  void AtLeast(const char* what, double value, double goal) { Line(what, value, goal, value >= goal, ">="); }
  // A goal on an amount rather than a ratio.
  void AtMostAmount(const char* what, double value, double goal, const char* unit) {
    const bool held = value > 0 && value <= goal;
    if (!held) ++missed_;
    if (value > 0)
      std::printf("[%s] %-52s %7.1f %s  (goal <= %.0f %s)\n", held ? "HELD" : "MISSED", what, value, unit, goal, unit);
    else
      std::printf("[MISSED] %-52s not measured  (goal <= %.0f %s)\n", what, goal, unit);
    std::fflush(stdout);
  }
  // Not a goal: printed beside the verdicts for reference.
  static void Note(const char* what, double value) { std::printf("  [note] %-52s %7.2fx\n", what, value); }

  int Missed() const { return missed_; }
  int ExitCode() const { return missed_ ? 1 : 0; }

 private:
  void Line(const char* what, double value, double goal, bool held, const char* op) {
    if (!held) ++missed_;
    if (value > 0)
      std::printf("[%s] %-52s %7.2fx  (goal %s %.2fx)\n", held ? "HELD" : "MISSED", what, value, op, goal);
    else
      std::printf("[MISSED] %-52s not measured  (goal %s %.2fx)\n", what, op, goal);
    std::fflush(stdout);
  }
  int missed_ = 0;
};

// Runs the benchmarks named on the command line, then `judge(times,
// verdicts)` after a blank line; returns the exit status.
template <class Judge>
int RunAndJudge(int argc, char** argv, Judge judge, bool cpu = false) {
  benchmark::Initialize(&argc, argv);
  TimeReporter times(cpu);
  benchmark::RunSpecifiedBenchmarks(&times);
  std::printf("\n");
  Verdicts verdicts;
  judge(times, verdicts);
  benchmark::Shutdown();
  return verdicts.ExitCode();
}

}  // namespace bench
