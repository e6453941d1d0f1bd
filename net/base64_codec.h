#pragma once
// Base64 as the proxy's Basic credentials use it. The encoder always closes
// with "=" (even when no padding is due) and the decoder needs that mark to
// report success, so both ends of this program agree on where the data ends.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CBase64Codec {
 public:
  static constexpr const char* kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static constexpr int kSkip = -2;
  static constexpr int kInvalid = -1;

  CBase64Codec() = default;
  virtual void InitDecodeTable();
  virtual ~CBase64Codec() = default;
  // Encoded text in, bytes out: 1 when the data ended with "=", else 0.
  [[nodiscard]] virtual int DecodeToArray2(std::string_view text, std::vector<uint8_t>& out);
  virtual int DecodeToArray(const std::vector<uint8_t>& encoded, std::vector<uint8_t>& out);
  // CR LF after every 72 characters of encoded text.
  virtual int EncodeToString(const std::vector<uint8_t>& bytes, std::string& out);
  // No line ends.
  virtual int EncodeToArray(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out);

  int DecodeValue(uint8_t c) const { return decode_[c]; }

 private:
  int Decode(const uint8_t* p, size_t n, std::vector<uint8_t>& out);
  static void Encode(const uint8_t* p, size_t n, size_t line, std::string& out);

  bool table_built_ = false;
  int decode_[256] = {};
};
