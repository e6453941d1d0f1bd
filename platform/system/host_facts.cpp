/*
 * Asks the system for a few network and kernel facts through the resolver, getpeername, getifaddrs
 * and uname. The functions are independent and keep no state between calls. Failure shows in the
 * return value, and the resolved address and version numbers are then left unwritten.
 */
#include "platform/system/host_facts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

namespace plat {

bool ResolveIpv4(std::string_view host, uint32_t* address_be) {
  // A string_view need not end in a NUL, which both calls below require.
  std::string h(host);
  in_addr a{};
  if (inet_pton(AF_INET, h.c_str(), &a) == 1) {
    *address_be = a.s_addr;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(h.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  bool ok = false;
  for (addrinfo* r = res; r; r = r->ai_next) {
    if (r->ai_family == AF_INET && r->ai_addrlen >= sizeof(sockaddr_in)) {
      *address_be = reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr.s_addr;
      ok = true;
      break;
    }
  }
  freeaddrinfo(res);
  return ok;
}

int SocketConnectedSeconds(int fd) {
  if (fd < 0) return -1;
  sockaddr_storage peer{};
  socklen_t len = sizeof(peer);
  // getpeername fails on a socket without a peer, which is the whole test for "connected".
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return -1;
  return 0;
}

int EthernetAddresses(uint8_t* out, size_t capacity) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return -1;
  int count = 0;
  size_t used = 0;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
    if (ll->sll_hatype != ARPHRD_ETHER || ll->sll_halen != 6) continue;
    // Whole addresses only: a capacity of 20 takes three and leaves 2 bytes unused.
    if (used + 6 > capacity) break;
    std::memcpy(out + used, ll->sll_addr, 6);
    used += 6;
    ++count;
  }
  freeifaddrs(list);
  return count;
}

bool KernelRelease(int* major, int* minor, std::string* text) {
  utsname u{};
  if (uname(&u) != 0) return false;
  if (text) *text = u.release;
  int a = 0, b = 0;
  // "6.8.0-generic" gives 6 and 8; a release with a single number is accepted with minor 0.
  if (std::sscanf(u.release, "%d.%d", &a, &b) < 1) return false;
  *major = a;
  *minor = b;
  return true;
}

}  // namespace plat
