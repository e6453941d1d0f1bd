#pragma once
// The safe box's plain rules, apart from the panels that use them: the check
// value the keypad makes of the protection password, the keypad's shuffle,
// what a take does after the protection-password question, the move
// dialogs' amount history and the six quick amounts of the per-user file.
#include <array>
#include <cstddef>
#include <cstdint>

#include "net/protocol/message_ids.h"
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kPasswordMinDigits = 8;
inline constexpr size_t kPasswordMaxDigits = 16;
// The value the server checks a withdrawal by: the typed digits cut into at
// most four groups of four, each read as a decimal number, plus N / 10000 and
// N % 10000, in 32-bit arithmetic. Empty unless 8 to 16 digits.
[[nodiscard]] std::optional<int32_t> ProtectionCheckValue(std::string_view digits, int32_t n);

// A number in [0, bound); bound is at least 1.
using RandomBelow = std::function<uint32_t(uint32_t bound)>;
// The OS's strong source, unbiased.
uint32_t StrongRandomBelow(uint32_t bound);
// Fisher-Yates over a[0..n).
void ShuffleKeyDigits(int32_t* a, size_t n, const RandomBelow& below = StrongRandomBelow);

// What a take does once the protection-password question is answered.
enum class TakeStep {
  kAskPassword,      // show the keypad with the server's number
  kTakeWithoutCheck, // no password is set: take at once with check value 0
  kShowError,        // the question failed: show why, send nothing
};
TakeStep DecideTake(int query_ok, uint32_t reply_code);

// The history of a move dialog, as the game's ini keeps it: "100|500|2000|".
inline constexpr size_t kDepositHistoryKept = 6;
std::vector<int32_t> ParseDepositHistory(std::string_view text);
std::string FormatDepositHistory(const std::vector<int32_t>& history);
// False when the amount is already there (nothing changes); otherwise the
// oldest goes when the list is full and the amount is appended.
bool AddDepositHistory(std::vector<int32_t>* history, int32_t amount);

// The six quick amounts of section FIXDEPOSIT, keys Fix0 to Fix5; without
// Fix5 the defaults.
using QuickAmounts = std::array<int32_t, 6>;
inline constexpr QuickAmounts kDefaultQuickAmounts{100, 200, 500, 1000, 10000, 30000};
QuickAmounts LoadQuickAmounts(std::string_view user_file);
// False when an amount is negative (nothing is written) or a write failed.
[[nodiscard]] bool SaveQuickAmounts(std::string_view user_file, const QuickAmounts& amounts);

// The decimal value of an amount field's text; 0 when it is no number.
int32_t AmountFromText(std::string_view text);
