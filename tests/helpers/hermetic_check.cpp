// Checks that the Windows tests run where the program's probes cannot leave the
// machine: in the private network namespace of scripts/hermetic, whose loopback
// interface carries every address the program probes. Under Wine the sockets are
// made by the prefix's wineserver, so this checks the namespace of that server, the
// one every test program of the prefix connects from. It
//   - binds to each address of the built-in probe plan (an alias must be there, or
//     the window's probes would have no fake CM to reach) and connects to one;
//   - connects to documentation addresses (RFC 5737), which must fail at once as
//     unreachable: no route off the machine.
// Exit code 0 when all holds; otherwise 1, with what failed on stderr.
#include <winsock2.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "steam/cm_probe.h"

namespace {

std::string Dotted(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255,
                  (address >> 8) & 255, address & 255);
    return text;
}

sockaddr_in Address(std::uint32_t address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// A listener on address (any port); INVALID_SOCKET when the address is not local.
SOCKET ListenOn(std::uint32_t address, std::uint16_t* port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = Address(address, 0);
    int size = sizeof a;
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(s, 1) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        if (s != INVALID_SOCKET) closesocket(s);
        return INVALID_SOCKET;
    }
    *port = ntohs(a.sin_port);
    return s;
}

// Connects without blocking and waits up to ms: 0 when connected, else the error
// (WSAETIMEDOUT when nothing was known by then).
int Connect(std::uint32_t address, std::uint16_t port, unsigned ms) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return WSAGetLastError();
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    const sockaddr_in a = Address(address, port);
    int result = 0;
    if (connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        result = WSAGetLastError();
        if (result == WSAEWOULDBLOCK) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval wait{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
            if (select(0, nullptr, &writable, &failed, &wait) <= 0) {
                result = WSAETIMEDOUT;
            } else {
                int error = 0;
                int size = sizeof error;
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
                result = error;
            }
        }
    }
    closesocket(s);
    return result;
}

}  // namespace

int main() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        std::fprintf(stderr, "hermetic_check: no Winsock\n");
        return 1;
    }
    int failures = 0;
    std::size_t local = 0, unreachable = 0;

    const steam::ProbePlan plan = steam::BuildProbePlan(steam::BuiltInRegions());
    std::set<std::uint32_t> addresses;
    for (const steam::ProbeTarget& target : plan.targets) addresses.insert(target.endpoint.address);
    for (const std::uint32_t address : addresses) {
        std::uint16_t port = 0;
        const SOCKET listener = ListenOn(address, &port);
        if (listener == INVALID_SOCKET) {
            std::fprintf(stderr,
                         "hermetic_check: %s, a probed CM address, is no local address here\n",
                         Dotted(address).c_str());
            ++failures;
            continue;
        }
        ++local;
        if (address == *addresses.begin()) {
            const int error = Connect(address, port, 2000);
            if (error != 0) {
                std::fprintf(stderr, "hermetic_check: cannot connect to %s:%u (error %d)\n",
                             Dotted(address).c_str(), port, error);
                ++failures;
            }
        }
        closesocket(listener);
    }

    const std::uint32_t outside[] = {0xC0000201, 0xC6336401, 0xCB007101};  // 192.0.2.1 ...
    for (const std::uint32_t address : outside) {
        const int error = Connect(address, 27017, 2000);
        if (error == WSAENETUNREACH || error == WSAEHOSTUNREACH) {
            ++unreachable;
        } else {
            std::fprintf(stderr,
                         "hermetic_check: %s is not unreachable (%s %d): the tests must run in "
                         "the private network namespace of scripts/hermetic\n",
                         Dotted(address).c_str(), error == 0 ? "connected," : "error", error);
            ++failures;
        }
    }
    std::printf(
        "hermetic_check: %zu of %zu probed addresses local, %zu of %zu outside "
        "unreachable: %s\n",
        local, addresses.size(), unreachable, sizeof outside / sizeof outside[0],
        failures ? "NOT hermetic" : "hermetic");
    WSACleanup();
    return failures ? 1 : 0;
}
