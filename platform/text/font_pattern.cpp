#include "platform/text/font_pattern.h"

#include "platform/text/text_codec.h"

namespace plat {
namespace {

// Characters fontconfig's name syntax gives a meaning to.
std::string EscapeFamily(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '\\' || c == '-' || c == ':' || c == ',' || c == '=') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string FontPatternForFace(std::string_view gbk_face, int32_t height) {
  // The Windows names are compared as GBK (narrow literals are GBK here).
  const std::string_view face = gbk_face;
  const bool small = height <= 16;
  const char* sharp_or_smooth = small ? "WenQuanYi Zen Hei Sharp" : "WenQuanYi Micro Hei";
  std::string families;
  if (face.empty() || face == "宋体" || face == "新宋体" || face == "仿宋" || face == "楷体" ||
      face == "楷体_GB2312" || face == "仿宋_GB2312") {
    families = sharp_or_smooth;
  } else if (face == "黑体" || face == "微软雅黑") {
    families = small ? "WenQuanYi Zen Hei Sharp" : "WenQuanYi Zen Hei";
  } else if (face == "幼圆" || face == "隶书" || face == "华文行楷") {
    families = "WenQuanYi Micro Hei";
  } else {
    families = EscapeFamily(GbkToUtf8(face)) + "," + sharp_or_smooth;
  }
  // Whatever else is installed stands in when the WenQuanYi faces are not.
  return families + ",WenQuanYi Micro Hei,sans-serif:lang=zh-cn";
}

}  // namespace plat
