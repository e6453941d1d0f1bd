/*
 * Gives the network code its small platform-facing helpers, mostly thin steps over the plat layer.
 * Results come back as 1 or 0 with the value in an out parameter, and a failed address lookup also
 * leaves its reason in a per-thread error variable. The socket state check rests on the version
 * code, and the identifier maker chains the random bytes and the hex conversion.
 */
#include "net/system_helpers.h"

#include <cstring>

#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "platform/system/host_facts.h"
#include "platform/messages/random.h"

namespace {
thread_local int t_socket_error = 0;
}

int QrxGetSocketError() { return t_socket_error; }
void QrxSetSocketError(int error) { t_socket_error = error; }

int ResolveAddress(const char* host, int port, QrxSockAddrIn* out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof(*out));
  out->family = 2;
  uint16_t p = static_cast<uint16_t>(port);
  // Swaps the two bytes into network order: 8080 is 0x1F90 and is stored as 0x901F.
  out->port_be = static_cast<uint16_t>(p >> 8 | p << 8);
  if (!host || !*host) return 1;
  if (std::strlen(host) > 127) {
    QrxSetSocketError(kQrxWsaEinval);
    return 0;
  }
  uint32_t a = 0;
  if (!plat::ResolveIpv4(host, &a)) {
    QrxSetSocketError(kQrxWsaEinval);
    return 0;
  }
  out->addr_be = a;
  return 1;
}

int GetConnectedSeconds(int socket) {
  // -1 is the only invalid descriptor: 0 is a live socket when the program
  // was started without standard input.
  if (socket < 0) return -1;
  uint32_t code = 0;
  // A version code that could be read is far above 16, so this branch means the kernel release is
  // unknown; the 1 then makes IsSocketConnected answer yes.
  if (!GetOsVersionCode(&code) || code < 16) return 1;
  return plat::SocketConnectedSeconds(socket);
}

int IsSocketConnected(int socket) { return GetConnectedSeconds(socket) != -1 ? 1 : 0; }

void SplitPathParts(const char* path, int parts, std::string* out) {
  if (!out) return;
  out->clear();
  if (!path) return;
  std::string p(path);
  size_t pos = 0;
  std::string drive, folder, name, ext;
  if (p.size() >= 2 && p[1] == ':') {
    drive = p.substr(0, 2);
    pos = 2;
  }
  size_t slash = p.find_last_of("\\/");
  // The second test keeps the length below from wrapping when the only slash stands before the
  // colon, as in "/:x".
  if (slash != std::string::npos && slash >= pos) {
    folder = p.substr(pos, slash + 1 - pos);
    pos = slash + 1;
  }
  std::string file = p.substr(pos);
  // Searches the file part only, so a dot in a folder name starts no extension: "C:\a.b\c.txt"
  // gives "C:", "\a.b\", "c" and ".txt".
  size_t dot = file.find_last_of('.');
  if (dot != std::string::npos) {
    name = file.substr(0, dot);
    ext = file.substr(dot);
  } else {
    name = file;
  }
  if (parts & kPathDrive) *out += drive;
  if (parts & kPathFolder) *out += folder;
  if (parts & kPathName) *out += name;
  if (parts & kPathExt) *out += ext;
}

int GetModuleDir(std::string* out) {
  if (out) *out = plat::ProgramFolder();
  return 1;
}

int PathExists(const char* path, int folder_wanted) {
  if (!path || !*path) return 0;
  return (folder_wanted ? plat::DirectoryExists(path) : plat::FileExists(path)) ? 1 : 0;
}

void CopyString(char* dst, const char* src, int n) {
  if (!dst || !src) return;
  if (n == -1) {
    std::memmove(dst, src, std::strlen(src) + 1);
    return;
  }
  if (n < 0) return;
  size_t len = strnlen(src, static_cast<size_t>(n));
  // The zero comes along when the text is shorter than n.
  std::memmove(dst, src, len < static_cast<size_t>(n) ? len + 1 : len);
}

// Appends to the text already in out, high half of each byte first: 0x4F adds "4f".
void BytesToHex(const void* bytes, int n, std::string* out) {
  if (!bytes || !out || n < 1) return;
  static const char kDigits[] = "0123456789abcdef";
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (int i = 0; i < n; ++i) {
    out->push_back(kDigits[p[i] >> 4]);
    out->push_back(kDigits[p[i] & 15]);
  }
}

// Every 16 bytes are a fresh UUID and a shorter rest takes the head of one. On failure the blocks
// already copied stay in the buffer.
int FillUuidBytes(void* buffer, size_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    uint8_t uuid[16];
    if (!plat::SystemRandomBytes(uuid, sizeof(uuid))) return 0;
    uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x40);  // version 4
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    size_t k = n < 16 ? n : 16;
    std::memcpy(p, uuid, k);
    p += k;
    n -= k;
  }
  return 1;
}

int MakeUniqueId(char* buffer) {
  if (!buffer || buffer[0] != '\0') return 0;
  uint8_t bytes[32];
  if (!FillUuidBytes(bytes, sizeof(bytes))) return 0;
  std::string hex;
  BytesToHex(bytes, sizeof(bytes), &hex);
  // The first 30 of 64 digits are 15 bytes of the first UUID, so the 13th digit is its version, 4.
  std::memcpy(buffer, hex.data(), 30);
  buffer[30] = '\0';
  return 1;
}

int64_t GetNow() { return plat::GetClock().UnixTime(); }

int GetEthernetAddresses(uint8_t* buffer) {
  if (!buffer) return -1;
  return plat::EthernetAddresses(buffer, kEthernetBufferSize);
}

int FloorLog2(int64_t n) {
  int k = 0;
  // Zero and negative numbers skip the loop and give 0; 10 goes 5, 2, 1 and gives 3.
  while (n > 1) {
    n >>= 1;
    ++k;
  }
  return k;
}

uint32_t PowerOfTwo(int n) {
  if (n < 1) return 1;
  // Shifting a 32-bit value by 32 or more is undefined in C++.
  if (n >= 32) return 0;
  return 1u << n;
}

int GetOsVersionCode(uint32_t* code) {
  // Worked out once, on the first call; 0 stands for a failed reading, which is remembered as
  // well.
  static const uint32_t cached = [] {
    int major = 0, minor = 0;
    if (!plat::KernelRelease(&major, &minor)) return 0u;
    return kOsCodeWorkstation | kOsCodeNt10;
  }();
  if (!code || cached == 0) return 0;
  *code = cached;
  return 1;
}
