/*
 * Does the safe box's arithmetic and text handling without touching a panel. AmountFromText is the
 * one number parser, used for both the history and the quick amounts, so text that is no number
 * counts as 0 in either. The quick amounts are read from and written to the per-user ini file
 * here, while the history is only converted to and from text.
 */
#include "frame/ui/safe_box/safe_box_rules.h"

#include <cstdio>
#include <cstdlib>

#include "platform/files/ini_file.h"
#include "platform/messages/random.h"

namespace {

constexpr const char* kQuickSection = "FIXDEPOSIT";

}  // namespace

// For "12345678" and n 123456 the groups give 1234 + 5678 = 6912, and n adds 12 + 3456, making
// 10380. The last group may be short: ten digits split 4, 4 and 2. A character that is no digit
// gives an empty result.
std::optional<int32_t> ProtectionCheckValue(std::string_view digits, int32_t n) {
  if (digits.size() < kPasswordMinDigits || digits.size() > kPasswordMaxDigits) return std::nullopt;
  uint32_t sum = 0;
  for (size_t at = 0, g = 0; at < digits.size() && g < 4; at += 4, ++g) {
    uint32_t v = 0;
    for (size_t i = at; i < at + 4 && i < digits.size(); ++i) {
      if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
      v = v * 10 + static_cast<uint32_t>(digits[i] - '0');
    }
    sum += v;
  }
  // Unsigned sums wrap as the peer's 32-bit ones do.
  sum += static_cast<uint32_t>(n / 10000) + static_cast<uint32_t>(n % 10000);
  return static_cast<int32_t>(sum);
}

uint32_t StrongRandomBelow(uint32_t bound) {
  if (bound <= 1) return 0;
  // Rejection keeps every value equally likely.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  // `limit` is a multiple of `bound`, and draws at or above it are repeated. For bound 10 it is
  // 4294967290, so the top six values, which would favour 0 to 5, are thrown back.
  for (;;) {
    uint32_t r = 0;
    if (!plat::SystemRandomBytes(&r, sizeof r)) return plat::GetRandom().Below(bound);
    if (r < limit) return r % bound;
  }
}

void ShuffleKeyDigits(int32_t* a, size_t n, const RandomBelow& below) {
  if (!a || n < 2) return;
  for (size_t i = n - 1; i > 0; --i) {
    // The remainder keeps j inside 0..i even if an injected source returns too much. A source that
    // always returns 0 turns {0, 1, 2} into {1, 2, 0}.
    const size_t j = below(static_cast<uint32_t>(i + 1)) % (i + 1);
    std::swap(a[i], a[j]);
  }
}

TakeStep DecideTake(int query_ok, uint32_t reply_code) {
  if (query_ok) return TakeStep::kAskPassword;
  return reply_code == kReplyNoProtectionPassword ? TakeStep::kTakeWithoutCheck : TakeStep::kShowError;
}

int32_t AmountFromText(std::string_view text) {
  // The copy supplies the terminating zero strtol needs, which a string_view does not promise.
  std::string s(text.substr(0, 32));
  return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10));
}

// Zero and unreadable fields are dropped: "100|abc|200|" gives {100, 200}. Dropped fields still
// count towards the 100 looked at.
std::vector<int32_t> ParseDepositHistory(std::string_view text) {
  std::vector<int32_t> out;
  text = text.substr(0, 1023);
  size_t fields = 0;
  while (!text.empty() && fields < 100) {
    const size_t bar = text.find('|');
    const std::string_view field = text.substr(0, bar);
    ++fields;
    if (const int32_t v = AmountFromText(field)) out.push_back(v);
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return out;
}

std::string FormatDepositHistory(const std::vector<int32_t>& history) {
  std::string out;
  for (int32_t v : history) out += std::to_string(v) + "|";
  return out;
}

// A repeated amount keeps its old place. With 100 to 600 stored in hundreds, adding 700 leaves 200
// to 700.
bool AddDepositHistory(std::vector<int32_t>* history, int32_t amount) {
  for (int32_t v : *history)
    if (v == amount) return false;
  if (history->size() >= kDepositHistoryKept) history->erase(history->begin());
  history->push_back(amount);
  return true;
}

QuickAmounts LoadQuickAmounts(std::string_view user_file) {
  QuickAmounts out{};
  std::string last;
  for (int i = 0; i < 6; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "Fix%d", i);
    const std::string text = plat::GetProfileText(kQuickSection, key, "", user_file).substr(0, 31);
    out[static_cast<size_t>(i)] = AmountFromText(text);
    if (i == 5) last = text;
  }
  // Fix5 decides for all six: if it is empty, values read from the other keys are discarded too.
  // SaveQuickAmounts writes it last.
  return last.empty() ? kDefaultQuickAmounts : out;
}

bool SaveQuickAmounts(std::string_view user_file, const QuickAmounts& amounts) {
  for (int32_t v : amounts)
    if (v < 0) return false;
  bool ok = true;
  for (int i = 0; i < 6; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "Fix%d", i);
    // The write stands before `&& ok` so that the remaining keys are still written after one
    // fails.
    ok = plat::WritePrivateProfileString(kQuickSection, key, std::to_string(amounts[static_cast<size_t>(i)]).c_str(),
                                         user_file) && ok;
  }
  return ok;
}
