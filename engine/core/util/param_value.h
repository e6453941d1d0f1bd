#pragma once
// A value of the chat mark-up: a tag attribute, or one piece of a
// comma-separated list, read as text, integer or boolean.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ParamValue {
 public:
  static constexpr uint8_t kListKind = 5;

  ParamValue() = default;
  explicit ParamValue(std::string text, uint8_t kind = 0, uint8_t flag = 0)
      : text_(std::move(text)), kind_(kind), flag_(flag) {}

  void SetKind(uint8_t kind, uint8_t flag) {
    kind_ = kind;
    flag_ = flag;
  }
  uint8_t GetKind() const { return kind_; }
  uint8_t GetFlag() const { return flag_; }
  std::string GetText() const { return text_; }
  // atoi of the text.
  int32_t AsInt() const;
  // 1 for exactly "TRUE", 0 for exactly "FALSE", else AsInt.
  int32_t AsBool() const;

 private:
  std::string text_;
  uint8_t kind_ = 0;
  uint8_t flag_ = 0;
};

// Cuts the text at its commas as SplitString does, appending each piece as a
// value of kind 5; returns the array's size (0 for an empty text).
size_t SplitParamList(std::string_view text, std::vector<ParamValue>& values);
