#pragma once
// URLs the frame opens or hands to the hall: joining a query, the host of an
// http or https URL, and the platform's host allow list ("domain.dat": 64-byte
// records, each a NUL-padded host name under AES-128 in ECB mode).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The url; a non-empty query follows after '?', or after '&' when the url
// already has a '?'.
std::string JoinUrlQuery(std::string_view url, std::string_view query);

// The lower-cased host of an http:// or https:// URL (without user part or
// port); empty for any other URL.
std::string UrlHost(std::string_view url);

constexpr size_t kAllowListRecordSize = 64;

// The hosts of the allow-list file, lower-cased; empty when it is missing. A
// trailing piece shorter than a record is ignored.
std::vector<std::string> LoadHostAllowList(std::string_view path, const std::array<uint8_t, 16>& key);
// One record of the file (a host of at most 63 bytes).
std::string EncodeAllowListRecord(std::string_view host, const std::array<uint8_t, 16>& key);

// Whether the host, the host without its first label, or its last two labels
// is on the list.
bool IsHostOnAllowList(std::string_view host, const std::vector<std::string>& list);

// The host a navigation goes to, for the allow list: the lower-cased host of an
// http or https URL, or of a URL without a scheme (taken as http); empty for
// any other scheme (javascript:, file:, about: ...).
std::string NavigationHost(std::string_view url);
