#pragma once
// The local server started as its own program, the way play.sh starts it: on
// a free loopback port, which it writes to a file once it listens. Stopped
// (TERM) with the object.
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/files/files.h"
#include "pump_until.h"

namespace qp_test {

// The port the server wrote to `port_file` as a whole line, once it did
// within `wait`; 0 otherwise.
inline int WaitForPortFile(const std::string& port_file, milliseconds wait) {
  int port = 0;
  WaitUntil([&] {
    const std::string text = plat::ReadWholeFile(port_file).value_or("");
    if (text.empty() || text.back() != '\n') return false;
    port = std::stoi(text);
    return true;
  }, wait, milliseconds(10));
  return port;
}

class LocalServerRun {
 public:
  // `program` with a free port, told to write it to `port_file`, then `args`
  // (keys, folder or script, ...). Its outputs go to `log`, or stay the
  // caller's when `log` is empty.
  LocalServerRun(const std::string& program, const std::string& port_file, const std::vector<std::string>& args,
                 const std::string& log = std::string(), milliseconds wait = milliseconds(10000)) {
    // The program as the build names it, a literal: the program's text of the path.
    std::vector<std::string> argv{plat::ToNativePath(program), "--port", "0", "--port-file", port_file};
    argv.insert(argv.end(), args.begin(), args.end());
    process_.emplace(argv, std::vector<std::string>{}, log);
    if (process_->started()) port_ = WaitForPortFile(port_file, wait);
  }
  // Running, and listening on port().
  bool started() const { return process_ && process_->started() && port_ != 0; }
  int port() const { return port_; }
  // Stops it: its exit status (128 + the signal), or -1 when it was not running.
  int Stop() {
    if (!process_ || !process_->started()) return -1;
    kill(process_->pid(), SIGTERM);
    const std::optional<int> status = process_->Wait(milliseconds(15000));
    process_.reset();  // still running: killed
    return status.value_or(-1);
  }

 private:
  std::optional<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace qp_test
