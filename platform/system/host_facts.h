#pragma once
// Facts about this machine and its sockets that the network library asks for:
// IPv4 name resolution, whether a socket is connected, the Ethernet hardware
// addresses, and the kernel's release.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The IPv4 address of `host` in network byte order: a dotted address as it
// stands, else the first address a name lookup gives. False when the name is
// not found.
[[nodiscard]] bool ResolveIpv4(std::string_view host, uint32_t* address_be);

// Seconds the socket has been connected: -1 when it is not a connected
// socket. Linux keeps no connect time, so a connected socket gives 0 unless
// the caller tracks the time itself.
int SocketConnectedSeconds(int fd);

// Copies the 6-byte hardware address of every Ethernet adapter into `out`,
// one after another, as many as fit in `capacity` bytes. Returns how many were
// copied, -1 when the adapter list cannot be read.
int EthernetAddresses(uint8_t* out, size_t capacity);

// The kernel release as "major.minor..." and its first two numbers.
bool KernelRelease(int* major, int* minor, std::string* text = nullptr);

}  // namespace plat
