/*
 * Turns a text into a QR code picture the engine can look up by name. MakeQRCodeBitmap encodes the
 * text to a grid of modules, paints the grid into a 24-bit BMP in memory and registers those bytes
 * as a resource.
 */
#include "game/frame/qr_code_bitmap.h"

#include <qrencode.h>

#include <string>

#include "engine/core/resources/resource_module.h"
#include "engine/objects/engine_object.h"
#include "net/qrx_log.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

// Little-endian, as BMP requires. The caller must leave room for the bytes at the given offset.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Text after an embedded null is ignored, since the encoder reads a C string. Version 0 lets the
// library choose the smallest symbol that fits; text too long for any symbol yields nullopt.
std::optional<QrSymbol> EncodeQrSymbol(std::string_view text) {
  const std::string copy(text);  // the encoder wants a terminated string
  QRcode* code = QRcode_encodeString(copy.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
  if (!code) return std::nullopt;
  QrSymbol symbol;
  symbol.width = code->width;
  // Copied before QRcode_free, which releases the library's array.
  symbol.modules.assign(code->data, code->data + size_t(code->width) * size_t(code->width));
  QRcode_free(code);
  if (symbol.width <= 0) return std::nullopt;
  return symbol;
}

// For a width of 21: side 168, row 504, pixel data 84672 and, with 54 header bytes, a file of
// 84726 bytes.
std::vector<uint8_t> QrSymbolToBmp(const QrSymbol& symbol) {
  const size_t side = size_t(symbol.width) * kQrModulePixels;
  const size_t row = side * 3;  // 24 w bytes: always a multiple of 4
  const size_t pixels = row * side;
  std::vector<uint8_t> bmp(kFileHeaderSize + kInfoHeaderSize + pixels, 0xFF);
  std::fill(bmp.begin(), bmp.begin() + kFileHeaderSize + kInfoHeaderSize, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(bmp, 2, static_cast<uint32_t>(bmp.size()));
  Put32(bmp, 10, kFileHeaderSize + kInfoHeaderSize);
  Put32(bmp, 14, kInfoHeaderSize);
  Put32(bmp, 18, static_cast<uint32_t>(side));
  Put32(bmp, 22, static_cast<uint32_t>(-static_cast<int32_t>(side)));  // negative: rows run top-down
  Put16(bmp, 26, 1);
  Put16(bmp, 28, 24);
  uint8_t* out = bmp.data() + kFileHeaderSize + kInfoHeaderSize;
  for (int y = 0; y < symbol.width; ++y)
    for (int x = 0; x < symbol.width; ++x) {
      // Bit 0 is the module's colour, 1 for black; the library uses the other bits for its own
      // marks.
      if (!(symbol.modules[size_t(y) * size_t(symbol.width) + size_t(x)] & 1)) continue;
      for (int py = 0; py < kQrModulePixels; ++py) {
        // Module x 2, y 1 starts 48 bytes into pixel rows 8 to 15 and blackens 24 bytes in each.
        uint8_t* p = out + (size_t(y) * kQrModulePixels + size_t(py)) * row + size_t(x) * kQrModulePixels * 3;
        std::fill(p, p + kQrModulePixels * 3, 0);
      }
    }
  return bmp;
}

bool MakeQRCodeBitmap(EngineObject* engine, std::string_view text) {
  if (!engine) return false;
  ResourceModule* resources = engine->GetResourceModule();
  // The picture drawn from the last code goes first, whatever follows.
  engine->ReleaseImage(kQrImageName, 0);
  std::optional<QrSymbol> symbol = EncodeQrSymbol(text);
  if (!symbol) {
    // Drops the previous code's bytes too, so a failed encoding cannot leave the old code on show.
    if (resources) resources->FreeByName(kQrImageResource);
    QrxLog("二维码无法生成");
    return false;
  }
  if (!resources) return false;
  resources->RegisterMemory(kQrImageResource, QrSymbolToBmp(*symbol));
  return true;
}
