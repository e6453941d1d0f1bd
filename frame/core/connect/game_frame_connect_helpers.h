#pragma once
// What the request files of CGameFrameConnect share: the formatted texts of
// the replies and the copy of a reply's first words into a caller's record.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "net/protocol/message_ids.h"
#include "platform/text/wire_reader.h"

namespace frame_connect {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Copies the first `words` words of the reply into `out` (zeros past its end).
inline void CopyWords(const uint8_t* data, int32_t length, size_t words, void* out) {
  plat::WireReader in(data, data && length > 0 ? static_cast<size_t>(length) : 0);
  auto* w = static_cast<uint8_t*>(out);
  for (size_t i = 0; i < words; ++i) {
    uint32_t v = in.U32();
    std::memcpy(w + 4 * i, &v, 4);
  }
}

// The texts of the service's reply codes; null for a code it does not name.
inline const char* ServiceReplyText(uint32_t code) {
  switch (code) {
    case kReplyNoObject: return "对象不存在。";
    case kReplyObjectExists: return "对象已存在。";
    case kReplyRequestFailed: return "请求处理失败。";
    case kReplyBadPassword: return "密码错误。";
    case kReplyBadArgument: return "无效的参数。";
    case kReplyUnsupported: return "不支持的请求。";
    case 60017: return "该功能暂不支持。";
    case 60019: return "非常抱歉，系统正在维护中，请稍候再操作。";
    case 60021: return "密码太简单，容易被盗号，请换一个密码。";
    case 60023: return "与服务器连接已经断开。";
    case 60027: return "请求失败，请您重新登录大厅进行身份验证。";
    case 60035: return "没有许可！";
    case 60038: return "密码位数不正确。";
    case 60039: return "请先登录游戏大厅。";
    case 60040: return "对不起，此房间已关闭，请到别的房间。";
    case 60043: return "用户名位数不正确。";
    case 60050: return "该房间暂时关闭，请换一个房间。";
    case 60060: return "身份证号码无效，请准确输入您本人的身份证号码。";
    case 60061: return "真实姓名无效，请准确输入您本人的真实姓名。";
    case 60078: return "房间未开放。";
    case 60087: return "服务器繁忙！";
    case 60101: return "帐户已被禁用，请与管理员联系。";
    default: return nullptr;
  }
}

}  // namespace frame_connect
