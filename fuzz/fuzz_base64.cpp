// Base64 text from outside (a proxy's or a peer's): decoded without reading
// past it, and whatever the encoder writes decodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "net/base64_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBase64Codec codec;  // fresh for every input
  codec.InitDecodeTable();
  std::vector<uint8_t> out;
  (void)codec.DecodeToArray2(std::string_view(reinterpret_cast<const char*>(data), size), out);
  if (out.size() > size) std::abort();
  std::vector<uint8_t> raw(data, data + size), back;
  codec.DecodeToArray(raw, back);
  if (back != out) std::abort();

  // The input as bytes: encoded both ways, each decodes back to it.
  std::string text;
  std::vector<uint8_t> encoded, again;
  codec.EncodeToString(raw, text);
  if (codec.DecodeToArray2(text, again) != 1 || again != raw) std::abort();
  codec.EncodeToArray(raw, encoded);
  again.clear();
  if (codec.DecodeToArray(encoded, again) != 1 || again != raw) std::abort();
  return 0;
}
