#pragma once
// A session bus of the test's own (dbus-daemon with a configuration that
// starts no service by name, so only what the test puts on it answers).
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "platform/files/files.h"

class PrivateSessionBus {
 public:
  // The bus listens at `folder`'s "bus" socket; its output goes to "bus.log" there.
  explicit PrivateSessionBus(const std::string& folder) {
    const std::string config = folder + "bus.conf", log = folder + "bus.log";
    const bool written = plat::WriteWholeFile(
        config,
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:path=" + folder + "bus</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n");
    if (!written) return;
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                                 "--print-address=1"},
        std::vector<std::string>{}, log);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && daemon_->started()) {
      std::ifstream in(log);
      std::stringstream text;
      text << in.rdbuf();
      std::string line;
      while (std::getline(text, line)) {
        if (!text.eof() && line.rfind("unix:", 0) == 0) {
          address_ = line;
          return;
        }
      }
      if (daemon_->Wait(std::chrono::milliseconds(20))) return;  // it ended: no bus
    }
  }

  // Empty when the bus did not start.
  const std::string& address() const { return address_; }

 private:
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};
