// qp-local-server: the game server stand-in on a loopback port.
//
// Runs until SIGINT or SIGTERM. With --port-file the chosen port is written
// there once the server listens, so that a caller can start it on port 0.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/files/secrets.h"
#include "platform/text/text_codec.h"
#include "tools/qp-local-server/game_server.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/page_server.h"
#include "tools/qp-local-server/request_script.h"
#include "tools/qp-local-server/server_log.h"

namespace {

constexpr int kDefaultPort = 21264;  // the port the client uses when the hall names none

const char kUsage[] =
    "usage: qp-local-server [options]\n"
    "  --port N          listen on 127.0.0.1:N (default 21264; 0 picks a free port)\n"
    "  --port-file PATH  write the port there once listening\n"
    "  --secrets PATH    the channel keys and greeting (default: secrets.ini beside the program)\n"
    "  --dir DIR         the server's folder: WvBnSvr.ini (room, robots, safe box, chat, turn times)\n"
    "                    (default: the program's folder)\n"
    "  --store DIR       the users (names, purses, safe boxes) and the room's roster,\n"
    "                    shared with qp-local-hall --store (default: the server's folder)\n"
    "  --robot-delay MS  robots take free chairs this long after a player sits (default 3000)\n"
    "  --no-robots       leave empty chairs empty\n"
    "  --match           a match room, whatever WvBnSvr.ini says\n"
    "  --script PATH     answer requests from a script instead of playing\n"
    "  --key-index N     the channel key block, 0..5 (default 2)\n"
    "  --test-control    accept the test requests that inject faults\n"
    "  --page-host-file PATH  serve the platform's pages on loopback; their host goes to PATH\n"
    "  --https-page-host-file PATH  serve them over TLS too; that host goes to PATH\n"
    "  --page-certificate PATH      where the TLS pages' certificate (made at start) goes\n"
    "  --verbose         a line for every entry, play and connection (default: one a game)\n"
    "  --help            this text\n"
    "Without a WvBnSvr.ini: room 301, eight tables of four, robots after 3 s, user id,\n"
    "table and chair as the client asks (-1: the first free ones).\n";

// Prints the usage to stderr and yields exit status 2, which tells a bad command line from the
// status 1 of a failed start; --help prints the same text to stdout and exits with 0.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Takes `s` only when the whole string is a number within lo..hi, and leaves *out alone otherwise.
// "12x" fails because strtol stops at the x; the s[0] test is needed because an empty string would
// pass as 0. A number too large for a long comes back as the largest or smallest long and so fails
// the range test.
bool ParseInt(const char* s, long lo, long hi, long* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!s[0] || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A robot_delay of -1 means the option was not given; 0 is a valid delay, so it cannot serve as
  // that mark.
  long port = kDefaultPort, key_index = 2, robot_delay = -1;
  bool no_robots = false, test_control = false, verbose = false, match = false;
  // The default secrets path is worked out here, before --dir changes the program folder, so --dir
  // does not move it.
  std::string port_file, secrets_path = plat::DefaultSecretsPath(), script_path, dir, store, page_host_file,
      https_page_host_file, page_certificate;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--no-robots") {
      no_robots = true;
      continue;
    }
    if (a == "--test-control") {
      test_control = true;
      continue;
    }
    if (a == "--verbose") {
      verbose = true;
      continue;
    }
    if (a == "--match") {
      match = true;
      continue;
    }
    // The options without a value were handled above; whatever reaches this point consumes the
    // next argument, so a trailing "--port" ends in the usage text.
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    // The paths below are the program's (GBK), as every file function takes them.
    const std::string path = plat::FromNativePath(v);
    // The ranges matter to the casts further down: 0..65535 fits the uint16_t port, and a robot
    // delay that is given is never negative.
    if (a == "--port") {
      if (!ParseInt(v, 0, 65535, &port)) return Usage();
    } else if (a == "--key-index") {
      if (!ParseInt(v, 0, 5, &key_index)) return Usage();
    } else if (a == "--robot-delay") {
      if (!ParseInt(v, 0, 600000, &robot_delay)) return Usage();
    } else if (a == "--port-file") {
      port_file = path;
    } else if (a == "--secrets") {
      secrets_path = path;
    } else if (a == "--script") {
      script_path = path;
    } else if (a == "--dir") {
      dir = path;
    } else if (a == "--page-host-file") {
      page_host_file = path;
    } else if (a == "--https-page-host-file") {
      https_page_host_file = path;
    } else if (a == "--page-certificate") {
      page_certificate = path;
    } else if (a == "--store") {
      store = path;
    } else {
      return Usage();
    }
  }
  // The rules read their ini beside "the program": the server's folder.
  if (!dir.empty()) plat::SetProgramFolder(dir);
  QrxLogInit("LocalServer", 0);

  std::string error;
  // Loaded first because both the page servers (hall_key) and the channel need the secrets. The
  // error text is converted from GBK for the terminal.
  auto secrets = plat::LoadSecrets(secrets_path, &error);
  if (!secrets) {
    std::fprintf(stderr, "qp-local-server: %s\n", plat::GbkToUtf8(error).c_str());
    return 1;
  }
  ServerSettings settings;
  if (!LoadServerSettings(plat::ProgramFolder(), &settings, &error)) {
    std::fprintf(stderr, "qp-local-server: %s: %s\n", kServerIniName, error.c_str());
    return 1;
  }
  // The command line wins over the ini, so these lines must follow LoadServerSettings. Without an
  // option the ini's value stays: --no-robots can only switch robots off, --match can only switch
  // the match room on.
  if (robot_delay >= 0) settings.robot_join_ms = static_cast<uint32_t>(robot_delay);
  if (no_robots) settings.robots = false;
  if (match) settings.match = true;
  settings.test_control = test_control;
  // The TLS host file and the certificate file go together: one without the other is a usage
  // error, since a client needs both the address and the certificate to trust.
  if (https_page_host_file.empty() != page_certificate.empty()) return Usage();
  PageServer pages, secure_pages;
  if (!page_host_file.empty()) {
    // The key is set before Start, so that no request is judged without it.
    pages.SetSignKey(secrets->hall_key);
    // The host is written only after Start, because the port in it is known once the listener is
    // bound.
    if (!pages.Start() || !plat::WriteWholeFile(page_host_file, pages.Host() + "\n")) {
      std::fprintf(stderr, "qp-local-server: cannot serve the pages\n");
      return 1;
    }
    // Must be set before the GameServer is built from the settings. The TLS host is not put there;
    // it goes to its file alone.
    settings.page_host = pages.Host();
  }
  if (!https_page_host_file.empty()) {
    secure_pages.SetSignKey(secrets->hall_key);
    if (!secure_pages.StartTls(page_certificate, &error) ||
        !plat::WriteWholeFile(https_page_host_file, secure_pages.Host() + "\n")) {
      std::fprintf(stderr, "qp-local-server: cannot serve the pages over TLS: %s\n", error.c_str());
      return 1;
    }
  }
  // ProgramFolder() already reflects --dir here, so the default store is the server's folder.
  settings.store_folder = store.empty() ? plat::ProgramFolder() : store;
  SetServerLogVerbose(verbose);

  // The script and the game are declared before the LocalServer and so are destroyed after it, as
  // its handler must outlive it. Without --script the handler pointer is moved to the game below.
  RequestScript script;
  std::unique_ptr<GameServer> game;
  ServerHandler* handler = &script;
  if (!script_path.empty()) {
    auto text = plat::ReadWholeFile(script_path);
    if (!text) {
      std::fprintf(stderr, "qp-local-server: cannot read %s\n", plat::ToNativePath(script_path).c_str());
      return 1;
    }
    if (!script.Load(*text, &error)) {
      std::fprintf(stderr, "qp-local-server: %s: %s\n", plat::ToNativePath(script_path).c_str(), error.c_str());
      return 1;
    }
  } else {
    game = std::make_unique<GameServer>(settings);
    handler = game.get();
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
  config.key_index = static_cast<int>(key_index);
  // The server needs its handler and the game needs the server, so the game is built first, then
  // the server, and Bind closes the circle before Start lets in the first session.
  LocalServer server(handler);
  if (game) game->Bind(&server);
  if (!server.Start(config, &error)) {
    std::fprintf(stderr, "qp-local-server: %s\n", error.c_str());
    return 1;
  }
  // Tick runs on the server's thread every 50 ms, the same thread that calls the handler. A script
  // has no ticker.
  if (game) server.StartTicker(50, [&game] { game->Tick(); });
  // With --port 0 the real port is known only after Start, so server.port() is written rather than
  // the requested one.
  if (!port_file.empty() && !plat::WriteWholeFile(port_file, std::to_string(server.port()) + "\n")) {
    std::fprintf(stderr, "qp-local-server: cannot write %s\n", plat::ToNativePath(port_file).c_str());
    return 1;
  }
  std::printf("qp-local-server: listening on 127.0.0.1:%u (%s)\n", server.port(),
              game ? (settings.match ? "match room" : "normal room") : "script");
  // Into a pipe or file stdout is buffered in full; without the flush a caller waiting for this
  // line would not see it while the server runs.
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stop, &sig);
  ServerLog("stopping on signal %d", sig);
  // Stopped while the game and the script still exist, which ends the ticker that uses the game.
  // The page servers stop in their destructors when main returns.
  server.Stop();
  return 0;
}
