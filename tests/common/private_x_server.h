#pragma once
// An X server of the test's own (Xvfb on a display it picks itself, so that
// parallel tests never meet), for the tests of what needs a display.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "pump_until.h"

class PrivateXServer {
 public:
  static bool Installed() { return access("/usr/bin/Xvfb", X_OK) == 0; }

  // `log` receives the server's output, the display number on a line of its own among it.
  // No reset when the last client leaves: a client connecting meanwhile would be refused.
  // `screen` is the screen's width x height x depth.
  explicit PrivateXServer(const std::string& log, const std::string& screen = "1024x768x24") : log_(log) {
    if (!Installed()) return;
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-noreset", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"},
        std::vector<std::string>{}, log);
    qp_test::PumpUntil([&] {
      std::ifstream in(log);
      std::stringstream text;
      text << in.rdbuf();
      std::string line;
      while (std::getline(text, line)) {
        if (!text.eof() && !line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
          display_ = ":" + line;
          return true;
        }
      }
      return false;
    }, [&](qp_test::milliseconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return server_->started();
    }, std::chrono::seconds(30));
  }

  ~PrivateXServer() {
    server_.reset();
    std::remove(log_.c_str());
  }

  // Empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  std::string log_;
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

// What X client `argv` (xdotool, xprop, xwd, ...) printed when run against
// `display`, through the file `out`; waits at most `wait` for it to end.
inline std::string RunOnDisplay(const std::string& display, std::vector<std::string> argv, const std::string& out,
                                std::chrono::milliseconds wait = std::chrono::seconds(20)) {
  std::ofstream(out, std::ios::trunc).close();
  ChildProcess tool(std::move(argv), {"DISPLAY=" + display}, out);
  tool.Wait(wait);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One server for the whole test program: the browser engine, once started on
// a display, stays on it. Empty when Xvfb is missing or did not start.
inline const std::string& SharedXDisplay() {
  static const std::string log = "/tmp/qp-xvfb-" + std::to_string(getpid()) + ".txt";
  static PrivateXServer server(log);
  return server.display();
}
