#pragma once
// Windows face names as fontconfig patterns. Apart from the font, whose
// comparisons are of glyph slots and FreeType's answers: the fuzz build
// traces these, of the names the texts ask for, and not those.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The fontconfig pattern a Windows face name stands for at a pixel height,
// UTF-8 (exposed for tests): "宋体" and the default face ask for the sharp
// WenQuanYi face at small sizes and the smooth one above.
std::string FontPatternForFace(std::string_view gbk_face, int32_t height);

}  // namespace plat
