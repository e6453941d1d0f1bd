#pragma once
// Small free functions of the network library that the connection, the log,
// the frame and the rules share: addresses and socket state, paths, hex text,
// time, identifiers, the OS version code and two integer helpers.
#include <cstddef>
#include <cstdint>
#include <string>

// The IPv4 socket address record (the layout of sockaddr_in).
struct QrxSockAddrIn {
  uint16_t family;   // 2, AF_INET
  uint16_t port_be;  // network byte order
  uint32_t addr_be;  // network byte order
  uint8_t zero[8];
};
static_assert(sizeof(QrxSockAddrIn) == 16);

constexpr int kQrxWsaEinval = 10022;
constexpr int kQrxWsaEwouldblock = 10035;

// The socket error of the calling thread, as the socket calls leave it.
int QrxGetSocketError();
void QrxSetSocketError(int error);

// 1 with the address filled, or 0 (socket error WSAEINVAL) when the name is
// not found or longer than 127 characters. Null or empty host: the any-address.
int ResolveAddress(const char* host, int port, QrxSockAddrIn* out);
// -1 for an invalid (negative) or unconnected socket, else the seconds it has
// been connected; descriptor 0 is a socket like any other.
int GetConnectedSeconds(int socket);
int IsSocketConnected(int socket);

enum : int { kPathDrive = 1, kPathFolder = 2, kPathName = 4, kPathExt = 8 };
// Writes the selected parts of the path, in order drive, folder, name, extension.
void SplitPathParts(const char* path, int parts, std::string* out);
// The program's folder with its trailing separator.
int GetModuleDir(std::string* out);
int PathExists(const char* path, int folder_wanted);
// n = -1 copies the text with its zero; else at most n characters, adding no
// zero when the text is longer.
void CopyString(char* dst, const char* src, int n);

void BytesToHex(const void* bytes, int n, std::string* out);
// 0 when no randomness could be had.
[[nodiscard]] int FillUuidBytes(void* buffer, size_t n);
// Writes a new 30-digit identifier (and its zero) unless the buffer of at
// least 31 bytes already holds a text, which then stays.
int MakeUniqueId(char* buffer);
int64_t GetNow();
// Hardware addresses of the Ethernet adapters into a 128-byte buffer.
constexpr size_t kEthernetBufferSize = 128;
int GetEthernetAddresses(uint8_t* buffer);

int FloorLog2(int64_t n);
uint32_t PowerOfTwo(int n);

// A version code in the bits of the Windows table: this program reports every
// supported Linux as the current desktop generation (NT 10.0 workstation), so
// everything that tests for a modern system takes its modern path.
constexpr uint32_t kOsCodeWorkstation = 0x30000;
constexpr uint32_t kOsCodeNt10 = 0x200000;
int GetOsVersionCode(uint32_t* code);
