#pragma once
// A QR code of a text as a 24-bit top-down BMP file image: each module 8 x 8
// pixels, dark modules black, everything else white, no quiet zone.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class EngineObject;

inline constexpr int kQrModulePixels = 8;
inline constexpr const char* kQrImageResource = "QRCode_Image.bmp";
inline constexpr const char* kQrImageName = "QRCode_Image";

// The module matrix of the text (libqrencode: smallest version, level L,
// 8-bit mode, case-sensitive): bit 0 of each byte set for a dark module, rows
// from the top. nullopt when the text cannot be encoded.
struct QrSymbol {
  int width = 0;
  std::vector<uint8_t> modules;  // width x width
};
[[nodiscard]] std::optional<QrSymbol> EncodeQrSymbol(std::string_view text);

// The BMP file image of a symbol.
std::vector<uint8_t> QrSymbolToBmp(const QrSymbol& symbol);

// Encodes the text and registers the BMP with the engine's resources under
// kQrImageResource, replacing an earlier one. When the text cannot be encoded
// the earlier code is taken away too, so no stale code is shown. True when a
// new code was registered.
bool MakeQRCodeBitmap(EngineObject* engine, std::string_view text);
