// Test CM stand-ins on the loopback interface, for the prober tests and helpers:
// a listener that accepts one connection and then sends given pieces after given
// delays (nothing at all for a silent one), and a port that nobody listens on.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "steam/cm_endpoints.h"

namespace probetest {

constexpr std::uint32_t kLoopback = 0x7F000001;

// Keeps Winsock started for the life of the object.
class WinsockUser {
  public:
    WinsockUser() {
        WSADATA data;
        ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockUser() {
        if (ok_) WSACleanup();
    }
    WinsockUser(const WinsockUser&) = delete;
    WinsockUser& operator=(const WinsockUser&) = delete;
    bool Ok() const { return ok_; }

  private:
    bool ok_ = false;
};

// A frame as a CM sends it unasked: little-endian body length, "VT01", the body.
inline std::string GreetingFrame(std::uint32_t bodyLength = 44) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bodyLength >> (8 * i)) & 0xFF));
    out += "VT01";
    out.append(bodyLength, '\x17');
    return out;
}

// A port on 127.0.0.1 that was free a moment ago and that nobody listens on.
inline steam::CmEndpoint ClosedPort() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int size = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    closesocket(s);
    return {kLoopback, ntohs(a.sin_port)};
}

class TestServer {
  public:
    struct Piece {
        unsigned delayMs;  // wait before sending it (the first: after the accept)
        std::string bytes;
    };

    // accept: false leaves the connection in the listen backlog, never accepted.
    explicit TestServer(std::vector<Piece> pieces, bool accept = true)
        : pieces_(std::move(pieces)), accept_(accept) {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 8);
        int size = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        if (accept_) thread_ = std::thread([this] { Serve(); });
    }
    ~TestServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        closesocket(listener_);
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    steam::CmEndpoint Endpoint() const { return {kLoopback, port_}; }

    bool WaitAccepted(unsigned ms) { return WaitFlag(&accepted_, ms); }
    // True once the prober's side of the accepted connection was closed.
    bool WaitPeerClosed(unsigned ms) { return WaitFlag(&peerClosed_, ms); }

  private:
    bool WaitFlag(bool* flag, unsigned ms) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return *flag; });
    }
    void Set(bool* flag) {
        const std::lock_guard<std::mutex> hold(lock_);
        *flag = true;
        changed_.notify_all();
    }
    // Waits up to ms for s to become readable; false when stopping.
    bool Readable(SOCKET s, unsigned ms, bool* ready) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval wait{0, static_cast<long>(ms) * 1000};
        *ready = select(0, &set, nullptr, nullptr, &wait) == 1;
        return !stop_;
    }
    // Sleeps ms in short steps; false when stopping.
    bool Pause(unsigned ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (stop_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !stop_;
    }

    void Serve() {
        bool ready = false;
        while (!ready) {
            if (!Readable(listener_, 20, &ready)) return;
        }
        SOCKET connection = accept(listener_, nullptr, nullptr);
        if (connection == INVALID_SOCKET) return;
        Set(&accepted_);
        bool open = true;
        for (const Piece& piece : pieces_) {
            if (!Pause(piece.delayMs)) break;
            if (send(connection, piece.bytes.data(), static_cast<int>(piece.bytes.size()), 0) !=
                static_cast<int>(piece.bytes.size())) {
                open = false;
                break;
            }
        }
        // Hold the connection until the prober closes it or the test ends.
        while (open) {
            if (!Readable(connection, 20, &ready)) break;
            if (!ready) continue;
            char buffer[256];
            if (recv(connection, buffer, sizeof buffer, 0) <= 0) {
                Set(&peerClosed_);
                break;
            }
        }
        closesocket(connection);
    }

    std::vector<Piece> pieces_;
    bool accept_;
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool accepted_ = false;    // guarded by lock_
    bool peerClosed_ = false;  // guarded by lock_
};

}  // namespace probetest
