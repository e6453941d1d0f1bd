// Keeps the house rules of the tree: includes point down the layer table only,
// platform-only headers stay in platform/, every source file a header names
// exists, and the client and the stand-ins read wire bodies through their
// records, never a word by its index nor a copy from a fixed offset, and name
// the message numbers as net/protocol declares them. Run by ctest over the
// source tree; with --self-test it plants each kind of fault in a scratch
// tree and fails unless every one is caught.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The layers from the bottom up, each with the layers below it that it may
// include. tools/, tests/, fuzz/ and bench/ may include whatever they test
// or use, so they are not listed.
struct Layer {
  const char* name;
  std::vector<std::string> may_use;
};

const std::vector<Layer>& Layers() {
  static const std::vector<Layer> layers = {
      {"platform", {}},
      {"net_base", {"platform"}},
      {"protocol", {"platform", "net_base"}},
      // The rules know the game messages by the protocol's names for them.
      {"rules", {"platform", "net_base", "protocol"}},
      {"engine/core", {"platform"}},
      {"engine/objects", {"engine/core", "platform"}},
      {"net", {"protocol", "net_base", "platform"}},
      {"frame/core", {"net", "protocol", "net_base", "engine/objects", "engine/core", "platform"}},
      {"frame/ui",
       {"frame/core", "net", "protocol", "net_base", "engine/objects", "engine/core", "platform"}},
      {"game",
       {"frame/ui", "frame/core", "net", "protocol", "net_base", "engine/objects", "engine/core",
        "rules", "platform"}},
      {"app",
       {"game", "frame/ui", "frame/core", "net", "protocol", "net_base", "engine/objects",
        "engine/core", "rules", "platform"}},
  };
  return layers;
}

// The files of net/ that make up the base library the rules may call.
const std::set<std::string> kNetBase = {"qrx_buffer", "qrx_crc32", "base64_codec", "qrx_log",
                                        "system_helpers"};

// Headers of the libraries only platform/ wraps.
const std::regex kPlatformOnly(
    R"(^(SDL[^/]*\.h|SDL2/.*|ft2build\.h|freetype/.*|FT_[A-Z_]+_H|fontconfig/.*|iconv\.h|curl/.*|)"
    R"(sys/socket\.h|sys/un\.h|netinet/.*|arpa/inet\.h|netdb\.h|gtk/.*|gdk/.*|webkit2?/.*|jsc/.*|)"
    R"(jpeglib\.h|tiffio\.h|fluidsynth\.h|fluidsynth/.*|gio/.*|glib\.h|glib/.*|X11/.*|)"
    R"(sys/epoll\.h|sys/timerfd\.h|sys/eventfd\.h|dlfcn\.h|spawn\.h)$)");

// A word of a wire body read by its index: the helpers that do it and the
// word arrays of records. Records have named fields instead.
const std::regex kWordIndexRead(R"((^|[^A-Za-z0-9_])(WordAt|Word|Word64|WireWordAt)\s*\(|(\.|->)words\s*\[)");
// Every layer above net/ reads bodies and names messages.
const std::vector<std::string> kWireReaders = {"rules/", "frame/", "game/", "app/", "tools/"};

// A copy whose source is a fixed offset into a buffer: `p + 96`, `&b[8]`.
const std::regex kFixedOffset(R"((\+\s*(0[xX][0-9a-fA-F]+|[0-9]+)\b(?!\s*[*/])|\[\s*(0[xX][0-9a-fA-F]+|[0-9]+)\s*\]))");

// The message numbers net/protocol declares: requests, replies,
// notifications and game messages, by their value.
std::set<long long> DeclaredMessageIds(const fs::path& root) {
  std::set<long long> ids;
  std::ifstream in(root / "net/protocol/message_ids.h");
  const std::regex decl(R"(\b(kRequest|kReply|NOTIFY_|GAME_MSG_)[A-Za-z0-9_]*\s*=\s*([0-9]+)\b)");
  std::string line;
  while (std::getline(in, line))
    for (auto it = std::sregex_iterator(line.begin(), line.end(), decl); it != std::sregex_iterator(); ++it)
      ids.insert(std::stoll((*it)[2]));
  return ids;
}

// The line's code without its comments, string and character literals
// (each becomes a space); `in_block` carries a /* comment across lines.
std::string CodeOf(const std::string& line, bool* in_block) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (*in_block) {
      if (line.compare(i, 2, "*/") == 0) {
        *in_block = false;
        ++i;
      }
      continue;
    }
    if (line.compare(i, 2, "//") == 0) break;
    if (line.compare(i, 2, "/*") == 0) {
      *in_block = true;
      ++i;
      out += ' ';
      continue;
    }
    const char c = line[i];
    // A digit separator (1'000) is no character literal.
    if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(line[i - 1]))))) {
      // A raw string's body is taken as a plain one's: good enough for one line.
      size_t j = i + 1;
      while (j < line.size() && line[j] != c) j += line[j] == '\\' ? 2 : 1;
      i = j;
      out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

// The source argument of each memcpy( that starts in the code's first
// `first` characters, as far as the code goes.
std::vector<std::string> CopySources(const std::string& code, size_t first) {
  std::vector<std::string> sources;
  static const std::regex call(R"((^|[^A-Za-z0-9_])memcpy\s*\()");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
    if (static_cast<size_t>(it->position(0)) >= first) break;
    size_t i = static_cast<size_t>(it->position(0) + it->length(0));
    int depth = 0, arg = 0;
    std::string source;
    for (; i < code.size(); ++i) {
      const char c = code[i];
      if (c == '(' || c == '[' || c == '{') ++depth;
      if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) {
        if (++arg > 1) break;
        continue;
      }
      if (arg == 1) source += c;
    }
    sources.push_back(source);
  }
  return sources;
}

// The literal numbers of the code that are declared message ids. A round
// ten thousand is also a scale and a time-out: it counts only as a case label.
std::vector<long long> LiteralIds(const std::string& code, const std::set<long long>& ids) {
  std::vector<long long> found;
  // A negative number is a value, not an id.
  static const std::regex number(R"((^|[^A-Za-z0-9_.'-])([0-9]{5,})(?![A-Za-z0-9_.']))");
  static const std::regex case_label(R"(\bcase\s*$)");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), number); it != std::sregex_iterator(); ++it) {
    const long long v = std::stoll((*it)[2]);
    if (!ids.count(v)) continue;
    if (v % 10000 == 0) {
      const std::string before = code.substr(0, static_cast<size_t>(it->position(2)));
      if (!std::regex_search(before, case_label)) continue;
    }
    found.push_back(v);
  }
  return found;
}

// Places that may reach below platform/ on purpose, with the reason.
const std::map<std::string, std::string> kPlatformOnlyAllowed = {
    {"tests/platform/", "the platform's own tests and fixtures"},
    {"bench/roundtrip_bench.cpp", "measures our sockets against the kernel's own calls"},
    {"tests/tools/play/hostile_server_test.cpp", "a hostile server built apart from the client's own socket layer"},
    {"tests/tools/play/hostile_server.h", "the same hostile server, shared with the seat-record bench"},
    {"tests/net/qrx_socket_test.cpp", "reads back the keep-alive options the connection set on its socket"},
    {"tests/tools/hall_process.h", "starts the stand-in programs the tests drive"},
    {"tests/game/share_picture_test.cpp", "decodes the shared picture with the reference decoder"},
    {"fuzz/fuzz_page_host_", "stand on the other end of the page host's socket pair"},
};

std::string Rel(const fs::path& p, const fs::path& root) {
  return fs::relative(p, root).generic_string();
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The layer a tree path belongs to, or "" where no layer rule applies.
std::string LayerOf(const std::string& rel) {
  if (StartsWith(rel, "platform/")) return "platform";
  if (StartsWith(rel, "net/protocol/")) return "protocol";
  if (StartsWith(rel, "rules/")) return "rules";
  if (StartsWith(rel, "engine/core/")) return "engine/core";
  if (StartsWith(rel, "engine/objects/")) return "engine/objects";
  if (StartsWith(rel, "net/")) {
    std::string stem = fs::path(rel).stem().string();
    return kNetBase.count(stem) ? "net_base" : "net";
  }
  if (StartsWith(rel, "frame/core/")) return "frame/core";
  if (StartsWith(rel, "frame/ui/")) return "frame/ui";
  if (StartsWith(rel, "game/")) return "game";
  if (StartsWith(rel, "app/")) return "app";
  return "";
}

bool MayUse(const std::string& from, const std::string& to) {
  if (from == to) return true;
  for (const Layer& l : Layers())
    if (from == l.name) return std::find(l.may_use.begin(), l.may_use.end(), to) != l.may_use.end();
  return true;
}

bool IsSource(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".h" || e == ".hpp" || e == ".cpp" || e == ".cc" || e == ".c" || e == ".inc";
}

struct Finding {
  std::string kind;
  std::string where;
  std::string what;
};

std::vector<Finding> Check(const fs::path& root) {
  std::vector<Finding> out;
  std::vector<fs::path> files;
  std::set<std::string> names;  // every file name in the tree
  const std::set<std::string> skip = {"build", ".git", "third_party"};
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && (skip.count(it->path().filename().string()) ||
                               StartsWith(it->path().filename().string(), "build"))) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    names.insert(it->path().filename().string());
    if (IsSource(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());

  const std::set<long long> message_ids = DeclaredMessageIds(root);
  const std::regex include_re(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  const std::regex include_macro_re(R"(^\s*#\s*include\s+(FT_[A-Z_]+_H)\b)");
  const std::regex source_name_re(R"(\b([A-Za-z0-9_]+\.(cpp|cc))\b)");
  for (const fs::path& file : files) {
    const std::string rel = Rel(file, root);
    const std::string from = LayerOf(rel);
    bool platform_only_ok = StartsWith(rel, "platform/");
    for (const auto& [place, why] : kPlatformOnlyAllowed)
      if (StartsWith(rel, place)) platform_only_ok = true;
    const bool header = file.extension() == ".h" || file.extension() == ".hpp";
    bool wire_reader = false;
    for (const std::string& place : kWireReaders) wire_reader = wire_reader || StartsWith(rel, place);
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::vector<std::string> codes;
    bool in_block = false;
    for (const std::string& l : lines) codes.push_back(CodeOf(l, &in_block));
    int n = 0;
    for (const std::string& line : lines) {
      const std::string& code = codes[static_cast<size_t>(n)];
      ++n;
      const std::string where = rel + ":" + std::to_string(n);
      std::smatch m;
      std::string target;
      bool quoted = false;
      const bool directive = line.find("include") != std::string::npos;
      if (directive && std::regex_search(line, m, include_re)) {
        target = m[2];
        quoted = m[1] == "\"";
      } else if (directive && std::regex_search(line, m, include_macro_re)) {
        target = m[1];
      }
      if (!target.empty()) {
        if (!platform_only_ok && std::regex_match(target, kPlatformOnly))
          out.push_back({"platform-only", where, "includes <" + target + ">, which only platform/ may"});
        if (quoted && !from.empty() && target.find('/') != std::string::npos) {
          const std::string to = LayerOf(target);
          if (!to.empty() && !MayUse(from, to))
            out.push_back({"layer", where, from + " includes " + target + " of " + to + ", a layer above it or beside it"});
        }
      }
      if (wire_reader) {
        if (std::regex_search(code, kWordIndexRead))
          out.push_back({"wire-index", where, "reads a word by its index; read the body through its record"});
        if (code.find("memcpy") != std::string::npos) {
          // A call may go on over the next lines.
          std::string call = code;
          for (size_t k = static_cast<size_t>(n); k < codes.size() && k < static_cast<size_t>(n) + 3; ++k)
            call += " " + codes[k];
          for (const std::string& source : CopySources(call, code.size()))
            if (std::regex_search(source, kFixedOffset))
              out.push_back({"wire-offset", where, "copies from a fixed offset (" + source +
                                                       "); read the body through its record"});
        }
        for (long long id : LiteralIds(code, message_ids))
          out.push_back({"wire-id", where, "names message " + std::to_string(id) +
                                               " by its number; use net/protocol/message_ids.h's name"});
      }
      if (header && line.find(".c") != std::string::npos) {
        const std::string code = line.substr(0, line.find("#include"));
        for (auto it = std::sregex_iterator(code.begin(), code.end(), source_name_re);
             it != std::sregex_iterator(); ++it) {
          const std::string named = (*it)[1];
          if (!names.count(named)) out.push_back({"missing-source", where, "names " + named + ", which is not in the tree"});
        }
      }
    }
  }
  return out;
}

int Report(const std::vector<Finding>& findings, const std::string& kind) {
  int n = 0;
  for (const Finding& f : findings)
    if (kind == "all" || f.kind == kind) {
      std::printf("%s: %s: %s\n", f.where.c_str(), f.kind.c_str(), f.what.c_str());
      ++n;
    }
  if (n == 0) std::printf("house %s: clean\n", kind.c_str());
  return n == 0 ? 0 : 1;
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Plants one fault of each kind beside clean files, and checks that exactly
// the faults are found.
int SelfTest() {
  const fs::path root = fs::temp_directory_path() / ("qp_house_" + std::to_string(::getpid()));
  fs::remove_all(root);
  Write(root / "platform/display/window.h", "#include <SDL.h>\n#include <sys/socket.h>\n");
  Write(root / "platform/display/window.cpp", "#include \"platform/display/window.h\"\n");
  Write(root / "engine/core/paint.h", "// Painted in paint.cpp.\n#include \"platform/display/window.h\"\n");
  Write(root / "engine/core/paint.cpp", "#include \"engine/core/paint.h\"\n");
  Write(root / "rules/table.cpp", "#include \"net/qrx_log.h\"\n");
  Write(root / "game/view.cpp", "#include \"frame/ui/board.h\"\n#include \"rules/table.h\"\n");
  Write(root / "tools/server.cpp", "#include \"game/view.h\"\n");
  Write(root / "tests/game/view_test.cpp", "#include \"app/main.h\"\n");
  Write(root / "net/protocol/records.h", "#include \"platform/text/wire_reader.h\"\n#include \"net/qrx_log.h\"\n");
  Write(root / "frame/core/notice.cpp",
        "int32_t chair = notice.chair;  // not .words[2] nor Word(2)\nbool ok = GetTableInfoWord(3, &v);\n");
  Write(root / "tests/frame/notice_test.cpp", "EXPECT_EQ(Word(body, 2), 7);\n");
  // The faults.
  Write(root / "engine/core/upward.cpp", "#include \"frame/core/frame.h\"\n");
  Write(root / "rules/net_rest.cpp", "#include \"net/qrx_socket.h\"\n");
  Write(root / "engine/objects/sideways.h", "#include \"net/qrx_buffer.h\"\n");
  Write(root / "game/sound.cpp", "#include <SDL2/SDL_mixer.h>\n");
  Write(root / "net/resolve.cpp", "#include <netdb.h>\n#include <arpa/inet.h>\n");
  Write(root / "frame/ui/font.h", "#include <ft2build.h>\n#include FT_FREETYPE_H\n");
  Write(root / "frame/core/web.cpp", "#include <curl/curl.h>\n#include <iconv.h>\n");
  Write(root / "game/view/main_view.h", "// Notices are in main_view_notify.cpp.\n");
  Write(root / "net/protocol/ids.h", "#include \"net/qrx_socket.h\"\n");
  Write(root / "game/picture.cpp",
        "#include <jpeglib.h>\n#include <tiffio.h>\n#include <fluidsynth.h>\n#include <gio/gio.h>\n"
        "#include <X11/Xlib.h>\n#include <sys/epoll.h>\n#include <sys/timerfd.h>\n#include <sys/eventfd.h>\n"
        "#include <dlfcn.h>\n#include <spawn.h>\n");
  Write(root / "game/notify.cpp", "int32_t user = plat::WordAt(body, size, 0);\n");
  Write(root / "frame/ui/bar.cpp", "const int kind = r.Word(2);\nint32_t n = head.words[3];\n");
  Write(root / "tools/server.h", "int32_t score = WireWordAt(wire, 92);\nint64_t used = reply->Word64(0);\n");
  Write(root / "net/protocol/message_ids.h",
        "constexpr uint32_t kRequestThrow = 221080;\nconstexpr uint32_t kReplyUnsupported = 10000;\n"
        "constexpr uint32_t kLastFrameRequestId = 220000;\nenum : NotificationId {\n  NOTIFY_PLAY = 221170,\n};\n"
        "enum GameMessageId : uint32_t {\n  GAME_MSG_VOICE_LINE = 19840340,\n};\n");
  Write(root / "frame/core/ids.cpp",
        "// Request 221080, as in \"221080\".\nLog(\"reply 10000 to 221170\");\nboard->SetZ(10000);\n"
        "const int kTimeoutMs = 10000, kMore = 2211700, kFar = 0x221080, kLast = 220000;\n"
        "/* 221170\n   19840340 */ int32_t scaled = v * 10000;\nstd::memcpy(&head, body, sizeof head);\n"
        "std::memcpy(b + sizeof(head) + 4 * i, p, 4);\nstd::memcpy(out, ids + 4 * i, n);\n");
  Write(root / "net/packets.cpp", "if (id == 221080) std::memcpy(&v, body + 8, 4);\n");
  Write(root / "tests/game/ids_test.cpp", "EXPECT_EQ(id, 221170u);\nstd::memcpy(&v, body + 8, 4);\n");
  // The faults of the wire rules.
  Write(root / "game/view/play.cpp",
        "if (id == 221170) return;\nswitch (reply) {\n  case 10000: return \"x\";\n}\n"
        "std::memcpy(&v, record + 4, 4);\nstd::memcpy(n, &bytes[12],\n            4);\n");
  Write(root / "rules/ids.cpp", "return id >= 19840340 && id <= 19840343;\n");
  Write(root / "app/main.cpp", "Post(221080);\n");
  Write(root / "tools/store.cpp",
        "memcpy(&silver, static_cast<const uint8_t*>(body) + 0x54, sizeof silver);\n");
  const std::vector<Finding> found = Check(root);
  fs::remove_all(root);
  const std::multiset<std::string> want = {
      "engine/core/upward.cpp:1 layer",       "rules/net_rest.cpp:1 layer",
      "engine/objects/sideways.h:1 layer",    "game/sound.cpp:1 platform-only",
      "net/resolve.cpp:1 platform-only",      "net/resolve.cpp:2 platform-only",
      "frame/ui/font.h:1 platform-only",      "frame/ui/font.h:2 platform-only",
      "frame/core/web.cpp:1 platform-only",   "frame/core/web.cpp:2 platform-only",
      "game/view/main_view.h:1 missing-source",
      "net/protocol/ids.h:1 layer",
      "game/picture.cpp:1 platform-only",     "game/picture.cpp:2 platform-only",
      "game/picture.cpp:3 platform-only",     "game/picture.cpp:4 platform-only",
      "game/picture.cpp:5 platform-only",     "game/picture.cpp:6 platform-only",
      "game/picture.cpp:7 platform-only",     "game/picture.cpp:8 platform-only",
      "game/picture.cpp:9 platform-only",     "game/picture.cpp:10 platform-only",
      "game/notify.cpp:1 wire-index",         "frame/ui/bar.cpp:1 wire-index",
      "frame/ui/bar.cpp:2 wire-index",        "tools/server.h:1 wire-index",
      "tools/server.h:2 wire-index",
      "game/view/play.cpp:1 wire-id",         "game/view/play.cpp:3 wire-id",
      "game/view/play.cpp:5 wire-offset",     "game/view/play.cpp:6 wire-offset",
      "rules/ids.cpp:1 wire-id",              "app/main.cpp:1 wire-id",
      "tools/store.cpp:1 wire-offset",
  };
  std::multiset<std::string> got;
  for (const Finding& f : found) got.insert(f.where + " " + f.kind);
  if (got == want) {
    std::printf("house self-test: every planted fault found, nothing else\n");
    return 0;
  }
  for (const std::string& w : want)
    if (!got.count(w)) std::printf("missed: %s\n", w.c_str());
  for (const std::string& g : got)
    if (!want.count(g)) std::printf("found beyond the planted faults: %s\n", g.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--self-test") return SelfTest();
  if (argc != 3) {
    std::fprintf(stderr, "usage: house_check <tree> all|layer|platform-only|missing-source|wire-index|wire-offset|wire-id\n       house_check --self-test\n");
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(argv[1], ec)) {
    std::fprintf(stderr, "house_check: %s is not a folder\n", argv[1]);
    return 2;
  }
  return Report(Check(argv[1]), argv[2]);
}
