// qp-local-server: the game server stand-in on a loopback port.
//
//   qp-local-server [--port N] [--port-file PATH] [--secrets PATH] [--script PATH] [--key-index N]
//
// Runs until SIGINT or SIGTERM. With --port-file the chosen port is written
// there once the server listens, so that a caller can start it on port 0.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/qrx_log.h"
#include "platform/files.h"
#include "platform/secrets.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/request_script.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qp-local-server [--port N] [--port-file PATH] [--secrets PATH] [--script PATH] "
               "[--key-index N]\n");
  return 2;
}

bool ParseInt(const char* s, int lo, int hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!s[0] || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0, key_index = 2;
  std::string port_file, secrets_path = plat::DefaultSecretsPath(), script_path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--port") {
      if (!ParseInt(v, 0, 65535, &port)) return Usage();
    } else if (a == "--key-index") {
      if (!ParseInt(v, 0, 5, &key_index)) return Usage();
    } else if (a == "--port-file") {
      port_file = v;
    } else if (a == "--secrets") {
      secrets_path = v;
    } else if (a == "--script") {
      script_path = v;
    } else {
      return Usage();
    }
  }
  QrxLogInit("LocalServer", 0);

  std::string error;
  auto secrets = plat::LoadSecrets(secrets_path, &error);
  if (!secrets) {
    std::fprintf(stderr, "qp-local-server: %s\n", error.c_str());
    return 1;
  }
  RequestScript script;
  if (!script_path.empty()) {
    auto text = plat::ReadWholeFile(script_path);
    if (!text) {
      std::fprintf(stderr, "qp-local-server: cannot read %s\n", script_path.c_str());
      return 1;
    }
    if (!script.Load(*text, &error)) {
      std::fprintf(stderr, "qp-local-server: %s: %s\n", script_path.c_str(), error.c_str());
      return 1;
    }
  }

  // Signals are taken by sigwait below, not by any thread.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  ServerConfig config;
  config.port = static_cast<uint16_t>(port);
  config.secrets = *secrets;
  config.key_index = key_index;
  LocalServer server(&script);
  if (!server.Start(config, &error)) {
    std::fprintf(stderr, "qp-local-server: %s\n", error.c_str());
    return 1;
  }
  if (!port_file.empty() && !plat::WriteWholeFile(port_file, std::to_string(server.port()) + "\n")) {
    std::fprintf(stderr, "qp-local-server: cannot write %s\n", port_file.c_str());
    return 1;
  }
  std::printf("qp-local-server: listening on 127.0.0.1:%u\n", server.port());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stop, &sig);
  server.Stop();
  return 0;
}
