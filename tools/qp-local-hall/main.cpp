// qp-local-hall: the game hall stand-in.
//
// Writes the hall's files, publishes the hall window, starts the client with
// the hall's command line and answers it over the hall link. It goes away on
// SIGINT or SIGTERM, after what --quit-after names, or when the client
// ends. See --help.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/files/secrets.h"
#include "frame/core/app/frame_helpers.h"
#include "platform/text/text_codec.h"
#include "tools/qp-local-hall/hall_files.h"
#include "tools/qp-local-hall/local_hall.h"
#include "tools/qp-local-store/stand_in_sign.h"
#include "tools/qp-local-store/user_store.h"

namespace {

// The defaults in brackets are typed in by hand. They have to be kept in step with the values set
// at the top of main, with LocalHallConfig (10000 for the client wait) and with the fallbacks
// worked out after the options are read.
const char kUsage[] =
    "usage: qp-local-hall --client PROGRAM [options]\n"
    "\n"
    "Starts PROGRAM as the game hall would, with the room, table and player data.\n"
    "\n"
    "  --host HOST            game server host (127.0.0.1)\n"
    "  --port N               game server port (0: the client's default)\n"
    "  --game-id N            game id (77)\n"
    "  --room-id N            the hall's room id (301)\n"
    "  --user ID              own user id (1001)\n"
    "  --name TEXT            own player name\n"
    "  --table N              own table number (0)\n"
    "  --chair N              own chair (0)\n"
    "  --look-on              the user watches instead of playing\n"
    "  --title TEXT           window title\n"
    "  --room-options N       room option bits (4: silver room)\n"
    "  --room-type N          room type bits (0)\n"
    "  --extra-options N      extra option bits (0)\n"
    "  --player ID:CHAIR:NAME another player at the table (repeatable)\n"
    "  --hall-folder DIR      the hall's folder (PROGRAM's folder + hall/)\n"
    "  --system-folder DIR    stands for the system folder (hall folder + system/)\n"
    "  --secrets PATH         key file shared with the client (PROGRAM's folder + secrets.ini)\n"
    "  --allow-host HOST      a host on the web allow list (repeatable; 127.0.0.1 and localhost)\n"
    "  --advert-host HOST     the room's advert host (host:port), whose page the advert bar opens\n"
    "  --sign TEXT            the sign the hall gives out (default: the one the page server checks)\n"
    "  --no-sign              leave sign requests unanswered\n"
    "  --no-data              never send the room data\n"
    "  --quit-after WHAT      go away once the client took the room data (data), a sign\n"
    "                         answer (sign), or sent a URL (url) or a status (status)\n"
    "  --client-wait MS       how long the client may take to follow the hall (10000)\n"
    "  --post-on-usr1 M,W,L   on SIGUSR1, post message M with wParam W and lParam L to the\n"
    "                         client's window, as a hostile hall could (repeatable; numbers\n"
    "                         in C notation)\n"
    "  --store DIR            the users and the room's roster shared with qp-local-server\n"
    "                         --store: names, silver, score, lookers-on (none: the options')\n"
    "  --match                a match room: the match room data, and [Test] IsMatch=1 in\n"
    "                         the client's wvbn.ini while the hall runs\n"
    "  --proxy HOST:PORT      the client connects through this proxy (the hall ini's [PROXY];\n"
    "                         without --proxy or --no-proxy the [PROXY] there is kept)\n"
    "  --proxy-kind KIND      socks5 (default), socks4, socks4a or http\n"
    "  --proxy-user NAME      the proxy's user name\n"
    "  --proxy-password TEXT  the proxy's password\n"
    "  --no-proxy             connect directly\n"
    "  --quiet                say only what went wrong\n"
    "  --help                 this text\n"
    "\n"
    "Lines on standard output say what passes between the hall and the client.\n";

// Prints the reason, if there is one, and then the help, both to standard error. It hands back
// exit code 2, so main can return its result directly. --help prints the same text to standard
// output and ends with 0 instead.
int Usage(const char* why = nullptr) {
  if (why) std::fprintf(stderr, "qp-local-hall: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

// Takes the whole text or nothing and leaves *out alone on failure. Base 0 means C notation:
// "0x10" is 16 and "010" is 8.
bool ParseInt(const char* s, long lo, long hi, int* out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise make a good number fail.
  errno = 0;
  long v = std::strtol(s, &end, 0);
  // The empty text needs its own test: strtol gives 0 for it with end at the terminator, which
  // would pass as a number. Trailing characters, as in "12a", leave *end set and are refused.
  if (!s[0] || *end || errno || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// Texts go into the '|'-separated command line as GBK.
bool CommandLineText(const char* utf8, size_t limit, std::string* out) {
  std::string gbk = plat::IsAscii(utf8) ? std::string(utf8) : plat::Utf8ToGbk(utf8);
  // An empty result from a text that was not empty means the conversion to GBK gave nothing, so
  // the option is refused instead of passing on a blank. An empty text itself is accepted.
  if (gbk.empty() && utf8[0]) return false;
  // The limit counts GBK bytes, not characters: 31 bytes hold 15 Chinese characters. The search
  // also goes byte by byte, so a character whose second GBK byte equals '|' (0x7C) is refused too,
  // since a reader splitting the line at that byte would cut it in two.
  if (gbk.find_first_of("|\"") != std::string::npos || gbk.size() > limit) return false;
  *out = gbk;
  return true;
}

// Paths from here on are the program's (GBK), as every file function takes them.
std::string PathArg(const char* v) { return plat::FromNativePath(v); }

// Keeps the final slash, so a file name can be appended directly: "a/b" gives "a/", and a bare "b"
// gives "./". Searching bytes works on GBK text because a second byte is never as low as '/'.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Leaves an empty text empty, so main still sees the folder as not given and fills in the default
// instead of using the root.
std::string WithSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

// Both as the disk names them.
std::string NativeAbsolutePath(const std::string& native) {
  char resolved[PATH_MAX];
  // realpath also follows symbolic links. When it fails, for instance because the path does not
  // exist, the name comes back as it was given.
  return realpath(native.c_str(), resolved) ? std::string(resolved) : native;
}

// The path is GBK on both sides; it is turned into the disk's form only for the lookup.
std::string AbsolutePath(const std::string& path) {
  return plat::FromNativePath(NativeAbsolutePath(plat::ToNativePath(path)));
}

// What the terminal shows of a path or a text of the program's.
std::string Shown(const std::string& gbk) { return plat::GbkToUtf8(gbk); }

// "M,W,L": three unsigned 32-bit numbers.
bool ParsePost(const char* text, LocalHallPost* post) {
  uint32_t words[3];
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(p, &end, 0);
    // The number is read in 64 bits, so that a value over 0xFFFFFFFF is seen and refused here
    // instead of being cut by the cast below. end == p means there were no digits, as in "1,,3".
    if (end == p || errno || v > 0xFFFFFFFFull || *p == '-') return false;
    words[i] = static_cast<uint32_t>(v);
    // The first two numbers must end at a comma and the third at the end of the text, so "1,2" and
    // "1,2,3,4" both fail.
    if (i < 2 && *end != ',') return false;
    if (i == 2 && *end) return false;
    p = end + 1;
  }
  *post = {words[0], words[1], words[2]};
  return true;
}

}  // namespace

// Runs in a fixed order: options, store, default paths, keys, hall files, the client's ini, the
// environment and machine id, then the hall. The client must find all of it in place when Run
// starts it. Exit code 2 is a bad option, 1 a failed preparation; otherwise it is what Run
// returned.
int main(int argc, char** argv) {
  LocalHallConfig config;
  // An alias into config, so the options below write straight into the command line the hall will
  // use. It must not be used once config is moved into the hall.
  HallCommandLine& line = config.line;
  line.game_id = 77;
  line.host = "127.0.0.1";
  line.hall_room_id = 301;
  line.hall_number = 1;
  line.user_id = 1001;
  line.table_no = 0;
  line.chair = 0;
  line.title = "九鸦翎";
  line.room_options = 0x4;
  config.own.name = "本机玩家";
  std::string hall_folder, system_folder, secrets_path;
  std::vector<std::string> allow_hosts;
  bool name_given = false, sign_given = false;
  HallFilesConfig files;

  // Options are taken from left to right: a repeated single value keeps the last one, while
  // --player, --allow-host and --post-on-usr1 add up. Nothing is written to disk inside this loop,
  // so a bad option leaves the files as they were.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Steps i past the value, so the next argument is consumed whatever it looks like: "--name
    // --look-on" names the player "--look-on". Gives null when the arguments have run out.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    auto number = [&](long lo, long hi, int* out) {
      const char* v = value();
      return v && ParseInt(v, lo, hi, out);
    };
    int n = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--client") {
      const char* v = value();
      if (!v) return Usage("--client needs a program");
      // Links are resolved here, so the default folders further down are those of the real program
      // and not of a link to it.
      config.client = NativeAbsolutePath(v);
    } else if (a == "--advert-host") {
      const char* v = value();
      // The length must stay below the size of the record's field, which leaves a byte for the
      // terminator.
      if (!v || std::strlen(v) >= sizeof(RoomRecord{}.advert_host)) return Usage("bad --advert-host");
      config.advert_host = v;
    } else if (a == "--host") {
      const char* v = value();
      if (!v || !CommandLineText(v, HallCommandLine::kMaxHostLength, &line.host)) return Usage("bad --host");
    } else if (a == "--port") {
      if (!number(0, 65535, &line.port)) return Usage("bad --port");
    } else if (a == "--game-id") {
      if (!number(INT_MIN, INT_MAX, &line.game_id)) return Usage("bad --game-id");
    } else if (a == "--room-id") {
      // The range stops one short at both ends, so that the id plus one and the id minus one still
      // fit an int.
      if (!number(INT_MIN + 1, INT_MAX - 1, &line.hall_room_id)) return Usage("bad --room-id");
    } else if (a == "--user") {
      if (!number(1, INT_MAX, &line.user_id)) return Usage("bad --user");
    } else if (a == "--name") {
      const char* v = value();
      if (!v || !CommandLineText(v, 31, &config.own.name)) return Usage("bad --name");
      name_given = true;
    } else if (a == "--table") {
      if (!number(0, INT_MAX, &line.table_no)) return Usage("bad --table");
    } else if (a == "--chair") {
      if (!number(0, kMaxChairs - 1, &line.chair)) return Usage("bad --chair");
    } else if (a == "--look-on") {
      line.look_on = 1;
    } else if (a == "--title") {
      const char* v = value();
      if (!v || !CommandLineText(v, HallCommandLine::kMaxTitleLength, &line.title)) return Usage("bad --title");
    } else if (a == "--room-options" || a == "--room-type" || a == "--extra-options") {
      // Option bits may be given signed or unsigned. 0x80000000 passes through the int n as a
      // negative number, and the cast to uint32_t brings back the same bits.
      if (!number(INT_MIN, UINT_MAX, &n)) return Usage(("bad " + a).c_str());
      (a == "--room-options" ? line.room_options
       : a == "--room-type"  ? line.room_type
                             : line.extra_options) = static_cast<uint32_t>(n);
    } else if (a == "--player") {
      const char* v = value();
      LocalHallPlayer p;
      char name[64] = {};
      // The name runs to the end of the line, so it may hold colons: "1002:1:a:b" is user 1002 in
      // chair 1 named "a:b". An empty name leaves only two fields read and is refused. A name cut
      // at 63 bytes is still over 31 in GBK, so it fails instead of being accepted shortened.
      if (!v || std::sscanf(v, "%d:%d:%63[^\n]", &p.user_id, &p.chair, name) != 3 || p.user_id <= 0 || p.chair < 0 ||
          p.chair >= kMaxChairs || !CommandLineText(name, 31, &p.name))
        return Usage("bad --player (ID:CHAIR:NAME)");
      config.others.push_back(p);
    } else if (a == "--hall-folder") {
      const char* v = value();
      if (!v) return Usage("--hall-folder needs a folder");
      hall_folder = WithSlash(PathArg(v));
    } else if (a == "--system-folder") {
      const char* v = value();
      if (!v) return Usage("--system-folder needs a folder");
      system_folder = WithSlash(PathArg(v));
    } else if (a == "--secrets") {
      const char* v = value();
      if (!v) return Usage("--secrets needs a file");
      secrets_path = PathArg(v);
    } else if (a == "--allow-host") {
      const char* v = value();
      if (!v || !*v || std::strlen(v) >= 64) return Usage("bad --allow-host");
      allow_hosts.push_back(v);
    } else if (a == "--sign") {
      const char* v = value();
      if (!v || std::strlen(v) > 255) return Usage("bad --sign");
      config.sign = v;
      // Remembered apart from the text, so that a sign given as empty is kept and not replaced by
      // the default one.
      sign_given = true;
    } else if (a == "--no-sign") {
      config.answer_signs = false;
    } else if (a == "--no-data") {
      config.send_data = false;
    } else if (a == "--quit-after") {
      const char* v = value();
      // A missing value becomes an empty text, which matches none of the four words and so ends in
      // the same error.
      std::string what = v ? v : "";
      if (what != "data" && what != "sign" && what != "url" && what != "status") return Usage("bad --quit-after");
      config.quit_after = what;
    } else if (a == "--store") {
      const char* v = value();
      if (!v || !*v) return Usage("--store needs a folder");
      config.store_folder = PathArg(v);
    } else if (a == "--match") {
      config.match = true;
    } else if (a == "--quiet") {
      config.quiet = true;
    } else if (a == "--proxy") {
      const char* v = value();
      std::string hp = v ? v : "";
      const size_t colon = hp.rfind(':');
      int port = 0;
      // From the colon on there may be six characters at most, the colon and five digits:
      // "localhost:8080" has its colon at 9 and a length of 14, which leaves 5. The missing colon
      // is tested first because the later tests do arithmetic with its position. The host may take
      // 31 bytes.
      if (colon == std::string::npos || colon == 0 || hp.size() - colon > 6 ||
          !ParseInt(hp.c_str() + colon + 1, 1, 65535, &port) || colon > 31)
        return Usage("bad --proxy (HOST:PORT)");
      files.proxy = HallFilesConfig::Proxy::kUse;
      files.proxy_host = hp.substr(0, colon);
      files.proxy_port = port;
    } else if (a == "--proxy-kind") {
      const char* v = value();
      const std::string k = v ? v : "";
      // 0 stands for an unknown or missing kind and is refused on the next line. The kind alone
      // does not switch the proxy on; only --proxy does that.
      files.proxy_kind = k == "socks4" ? 1 : k == "socks4a" ? 2 : k == "socks5" ? 3 : k == "http" ? 4 : 0;
      if (!files.proxy_kind) return Usage("bad --proxy-kind");
    } else if (a == "--proxy-user" || a == "--proxy-password") {
      const char* v = value();
      // Line breaks are refused because these texts go into an ini file, where a break would end
      // the entry and start another line.
      if (!v || std::strlen(v) > 31 || std::strpbrk(v, "\r\n")) return Usage(("bad " + a).c_str());
      (a == "--proxy-user" ? files.proxy_user : files.proxy_password) = v;
    } else if (a == "--no-proxy") {
      files.proxy = HallFilesConfig::Proxy::kNone;
    } else if (a == "--client-wait") {
      if (!number(0, 600000, &config.client_wait_ms)) return Usage("bad --client-wait");
    } else if (a == "--post-on-usr1") {
      const char* v = value();
      LocalHallPost post;
      if (!v || !ParsePost(v, &post)) return Usage("bad --post-on-usr1");
      config.posts_on_usr1.push_back(post);
    } else {
      return Usage(("unknown option " + a).c_str());
    }
  }
  if (config.client.empty()) return Usage("--client is needed");
  // Copied only after the loop, since --user may stand anywhere among the options.
  config.own.user_id = line.user_id;
  if (!config.store_folder.empty()) {
    if (!plat::CreateDirectoryTree(config.store_folder)) {
      std::fprintf(stderr, "qp-local-hall: cannot make %s\n", Shown(config.store_folder).c_str());
      return 1;
    }
    // The user as the store knows it; a name given here becomes the store's.
    UserStore store(config.store_folder);
    // Offers the player to the store, then reads the stored record back, so the name, silver,
    // score and character sent to the client are the store's. If nothing is found, the player
    // keeps the values from the options.
    auto known = [&](LocalHallPlayer* p, bool rename) {
      StoredUser fresh;
      fresh.user_id = p->user_id;
      fresh.name = p->name;
      store.Update(fresh, [&](StoredUser& u) {
        if (rename) u.name = p->name;
        return true;
      });
      if (auto u = store.Find(p->user_id)) {
        p->name = u->name;
        p->silver = u->silver;
        p->score = u->score;
        p->character = u->character;
      }
    };
    // The own name is written to the store only when --name was given; otherwise the built-in
    // default would overwrite the stored one. A --player option cannot come without a name, so
    // those always rename.
    known(&config.own, name_given);
    for (LocalHallPlayer& p : config.others) known(&p, true);
  }

  std::string client_folder = FolderOf(PathArg(config.client.c_str()));
  // The order matters, as the system folder's default builds on the hall folder. For /g/client
  // these become /g/hall/, /g/hall/system/ and /g/secrets.ini.
  if (hall_folder.empty()) hall_folder = client_folder + "hall/";
  if (system_folder.empty()) system_folder = hall_folder + "system/";
  if (secrets_path.empty()) secrets_path = client_folder + "secrets.ini";
  // The two defaults apply only when no --allow-host was given; a single one replaces both, so
  // localhost must then be named again if it is wanted.
  if (allow_hosts.empty()) allow_hosts = {"127.0.0.1", "localhost"};

  std::string error;
  auto secrets = plat::LoadSecrets(secrets_path, &error);
  if (!secrets) {
    std::fprintf(stderr, "qp-local-hall: %s\n", Shown(error).c_str());
    return 1;
  }
  config.hall_key = secrets->hall_key;
  // Depends on both the key and the user id, so it has to wait for the options and the secrets.
  if (!sign_given) config.sign = StandInSign(secrets->hall_key, line.user_id);

  // The slash is cut off for the lookup and one is put back, because realpath returns a folder
  // without it.
  files.system_folder = AbsolutePath(system_folder.substr(0, system_folder.size() - 1)) + "/";
  files.hall_folder = hall_folder;
  // On Linux this link leads to the running program, so the hall program named in the files is
  // this one.
  files.hall_program = AbsolutePath("/proc/self/exe");
  files.user_id = line.user_id;
  files.allow_hosts = allow_hosts;
  files.allowlist_key = secrets->allowlist_key;
  if (!WriteHallFiles(files, &error)) {
    std::fprintf(stderr, "qp-local-hall: %s\n", Shown(error).c_str());
    return 1;
  }
  // The client is in a match room by its own ini, for this run only: the
  // switch goes again when the hall does, so that the next run (another
  // room, a replay played on its own) is not taken for a match.
  const std::string game_ini = client_folder + "wvbn.ini";
  constexpr const char* kAbsent = "(absent)";
  // The marker default tells a missing entry from one that says "0".
  const std::string was = plat::GetProfileText("Test", "IsMatch", kAbsent, game_ini);
  const char* wanted = config.match ? "1" : "0";
  // Without --match a missing entry is left missing, but a "1" left behind by a run that was cut
  // short is turned to "0". An entry that already has the wanted value is not written again.
  if ((config.match || was != kAbsent) && was != wanted &&
      !plat::WritePrivateProfileString("Test", "IsMatch", wanted, game_ini)) {
    std::fprintf(stderr, "qp-local-hall: cannot write %s\n", Shown(game_ini).c_str());
    return 1;
  }
  // The client finds the shared ini where the system folder stands.
  setenv("QP_SYSTEM_FOLDER", plat::ToNativePath(AbsolutePath(system_folder)).c_str(), 1);
  // The server lets a client be this user only from the machine id the
  // client will send (worked out as the client does), so that a client
  // elsewhere cannot take the user's seat.
  if (!config.store_folder.empty()) {
    char machine[32] = {};
    GetMachineUniqueId(machine);
    StoredUser fresh;
    fresh.user_id = line.user_id;
    // The callback sets the machine id alone and leaves the rest of the record it is handed
    // untouched. strnlen keeps the copy inside the buffer even if no terminator is found.
    if (!UserStore(config.store_folder).Update(fresh, [&](StoredUser& u) {
          u.machine_id = std::string(machine, strnlen(machine, sizeof machine));
          return true;
        })) {
      std::fprintf(stderr, "qp-local-hall: cannot write the user store in %s\n", Shown(config.store_folder).c_str());
      return 1;
    }
  }

  int status = 0;
  {
    // config is emptied by the move, so everything needed from it, such as the store folder, is
    // used before this. The inner block destroys the hall before the ini entry is taken out.
    LocalHall hall(std::move(config));
    status = hall.Run();
  }
  // Reads the entry afresh, because the earlier value does not show one that --match added. A null
  // value removes the entry. A failure here is only reported, and the exit code stays the one from
  // the run.
  if (plat::GetProfileText("Test", "IsMatch", kAbsent, game_ini) != kAbsent &&
      !plat::WritePrivateProfileString("Test", "IsMatch", nullptr, game_ini))
    std::fprintf(stderr, "qp-local-hall: cannot write %s\n", Shown(game_ini).c_str());
  return status;
}
