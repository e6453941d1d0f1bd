/*
 * Reads a value's text as a number or truth value, parsing anew on each call, and builds lists of
 * values from comma-separated text.
 */
#include "engine/core/util/param_value.h"

#include "engine/core/util/engine_strings.h"

int32_t ParamValue::AsInt() const { return ParseInt(text_); }

int32_t ParamValue::AsBool() const {
  // Case matters: "true" falls through to AsInt and gives 0, while "2" gives 2.
  if (text_ == "TRUE") return 1;
  if (text_ == "FALSE") return 0;
  return AsInt();
}

size_t SplitParamList(std::string_view text, std::vector<ParamValue>& values) {
  if (text.empty()) return 0;
  std::vector<std::string> pieces;
  SplitString(text, pieces);
  for (std::string& piece : pieces) values.emplace_back(std::move(piece), ParamValue::kListKind, 0);
  return values.size();
}
