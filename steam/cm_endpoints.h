// CM endpoint lists as the catalogue and Steam's config.vdf write them:
// "address:port;address:port;...". Shared by the latency probe and the current-pin
// check, so both read a list the same way.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace steam {

// One IPv4 CM endpoint. address is in host byte order (1.2.3.4 is 0x01020304).
struct CmEndpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

inline bool operator==(const CmEndpoint& a, const CmEndpoint& b) {
    return a.address == b.address && a.port == b.port;
}

// The items of a list split at ";", each with ASCII spaces and TABs removed at both
// ends; items left empty (";;", a ";" at the end, a blank list) are dropped. The
// views point into list.
std::vector<std::string_view> SplitEndpointList(std::string_view list);

// Parses "a.b.c.d:port" (four decimal octets 0-255 of one to three digits, a port
// 1-65535 of one to five digits; nothing else, no spaces). False leaves *out alone.
bool ParseEndpoint(std::string_view text, CmEndpoint* out);

}  // namespace steam
