/*
 * Parses script text into answers and pushes keyed by request id, and plays them back when a
 * request arrives. Load gathers a whole text in local containers before it touches the shared
 * maps, so a bad line changes nothing. One mutex guards both maps; OnRequest copies what it needs
 * under it and calls the session after letting it go, so sending does not hold up a thread that
 * edits the script.
 */
#include "tools/qp-local-server/request_script.h"

#include <sstream>

#include "platform/files/secrets.h"
#include "tools/qp-local-server/server_session.h"

namespace {

// Ten digits at most keep the sum well inside 64 bits: 4294967296 is read whole and then refused
// by the range check, instead of wrapping to 0.
bool ParseU32(const std::string& s, uint32_t* out) {
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// Two hex digits make a byte, so "0a1" is refused and "0a1b" gives two bytes. `*out` is left alone
// on failure.
bool ParseBody(const std::string& hex, std::string* out) {
  if (hex.size() % 2) return false;
  std::string bytes(hex.size() / 2, '\0');
  if (!bytes.empty() && !plat::ParseHex(hex, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())) return false;
  *out = std::move(bytes);
  return true;
}

}  // namespace

void RequestScript::SetReply(uint32_t request_id, Answer answer) {
  std::lock_guard<std::mutex> lock(mu_);
  answers_[request_id] = std::move(answer);
}

void RequestScript::AddPushAfter(uint32_t request_id, Push push) {
  std::lock_guard<std::mutex> lock(mu_);
  // Pushes pile up in the order added, whereas SetReply replaces the earlier answer.
  pushes_[request_id].push_back(std::move(push));
}

void RequestScript::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  answers_.clear();
  pushes_.clear();
}

bool RequestScript::Load(const std::string& text, std::string* error) {
  std::map<uint32_t, Answer> answers;
  std::vector<std::pair<uint32_t, Push>> pushes;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    if (w[0] == "reply") {
      Answer a;
      uint32_t request = 0;
      if (w.size() < 3 || !ParseU32(w[1], &request) || !ParseU32(w[2], &a.reply_id))
        return fail("reply <request id> <reply id> [hex body] [delay=<ms>] [always]");
      // Options come in any order, but a body is taken from the fourth word alone: "reply 5 6
      // delay=20 0a" fails at "0a".
      for (size_t i = 3; i < w.size(); ++i) {
        if (w[i] == "always") {
          a.always = true;
        } else if (w[i].rfind("delay=", 0) == 0) {
          if (!ParseU32(w[i].substr(6), &a.delay_ms)) return fail("bad delay");
        } else if (i != 3 || !ParseBody(w[i], &a.body)) {
          return fail("bad hex body '" + w[i] + "'");
        }
      }
      answers[request] = std::move(a);
    } else if (w[0] == "push") {
      Push p;
      uint32_t after = 0;
      if (w.size() < 3 || w.size() > 4 || !ParseU32(w[1], &after) || !ParseU32(w[2], &p.id) ||
          (w.size() == 4 && !ParseBody(w[3], &p.body)))
        return fail("push <after request id> <notification id> [hex body]");
      pushes.emplace_back(after, std::move(p));
    } else {
      return fail("unknown entry '" + w[0] + "'");
    }
  }
  std::lock_guard<std::mutex> lock(mu_);
  // Merged into what is already loaded: a repeated reply takes the later answer, a repeated push
  // is sent once more.
  for (auto& [id, a] : answers) answers_[id] = std::move(a);
  for (auto& [after, p] : pushes) pushes_[after].push_back(std::move(p));
  return true;
}

void RequestScript::OnRequest(ServerSession& session, const ServerRequest& request) {
  Answer answer;
  bool found;
  std::vector<Push> pushes;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = answers_.find(request.id);
    found = it != answers_.end();
    if (found) answer = it->second;
    if (auto p = pushes_.find(request.id); p != pushes_.end()) pushes = p->second;
  }
  // An entry for an unwaited request without `always` sends no reply, yet its pushes still go out.
  if (found && (request.reply_wanted || answer.always)) {
    session.Reply(request, answer.reply_id, answer.body, answer.delay_ms);
  } else if (!found && request.reply_wanted) {
    session.Reply(request, kFailureReply, "unknown request " + std::to_string(request.id));
  }
  // Pushes have no delay of their own, so they leave ahead of a reply that waits out its delay.
  for (const Push& p : pushes) session.Notify(p.id, p.body);
}
