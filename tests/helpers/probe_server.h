// Test CM stand-ins on the loopback interface, for the prober tests and helpers:
// a listener that accepts one connection and then sends given pieces on a given
// schedule (nothing at all for a silent one, megabytes for a flood), or resets it,
// or never accepts it; and a port that nobody listens on.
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
        // When to send it: this long after the piece before was due (the first:
        // after the accept), so a slow machine makes a piece late, not all after it.
        unsigned delayMs;
        std::string bytes;
        unsigned times = 1;  // sent this many times over, back to back
    };

    enum class Mode {
        kServe,        // accept, send the pieces, hold the connection until the peer closes
        kNeverAccept,  // leave the connection in the listen backlog
        kReset,        // accept and reset the connection at once
        kNeverRead,    // accept, send the pieces, hold the connection without reading it
    };

    // accept: false leaves the connection in the listen backlog, never accepted.
    explicit TestServer(std::vector<Piece> pieces, bool accept = true)
        : TestServer(std::move(pieces), accept ? Mode::kServe : Mode::kNeverAccept) {}

    TestServer(std::vector<Piece> pieces, Mode mode) : pieces_(std::move(pieces)), mode_(mode) {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 8);
        int size = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        if (mode_ != Mode::kNeverAccept) thread_ = std::thread([this] { Serve(); });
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
    // True once a send failed: the peer closed or reset the connection.
    bool WaitSendFailed(unsigned ms) { return WaitFlag(&sendFailed_, ms); }
    // Bytes the connection took from the pieces so far.
    std::uint64_t BytesSent() const { return bytesSent_; }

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
    // Sleeps until the given time in short steps; false when stopping.
    bool PauseUntil(std::chrono::steady_clock::time_point until) {
        while (std::chrono::steady_clock::now() < until) {
            if (stop_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !stop_;
    }

    // Sends all of bytes on the non-blocking connection, waiting while it is full;
    // false when the connection failed or the test ends.
    bool SendAll(SOCKET connection, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            if (stop_) return false;
            const int n =
                send(connection, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                bytesSent_ += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
                Set(&sendFailed_);
                return false;
            }
            fd_set set;
            FD_ZERO(&set);
            FD_SET(connection, &set);
            timeval wait{0, 20 * 1000};
            select(0, nullptr, &set, nullptr, &wait);
        }
        return true;
    }

    void Serve() {
        bool ready = false;
        while (!ready) {
            if (!Readable(listener_, 20, &ready)) return;
        }
        SOCKET connection = accept(listener_, nullptr, nullptr);
        if (connection == INVALID_SOCKET) return;
        Set(&accepted_);
        if (mode_ == Mode::kReset) {
            const linger abort{1, 0};  // closing sends a reset, not a FIN
            setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
                       sizeof abort);
            closesocket(connection);
            return;
        }
        u_long nonBlocking = 1;
        ioctlsocket(connection, FIONBIO, &nonBlocking);
        // Each byte goes out as it is sent, as a trickling server's would.
        const BOOL noDelay = TRUE;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                   sizeof noDelay);
        bool open = true;
        auto due = std::chrono::steady_clock::now();
        for (const Piece& piece : pieces_) {
            due += std::chrono::milliseconds(piece.delayMs);
            if (!PauseUntil(due)) break;
            for (unsigned i = 0; open && i < piece.times; ++i)
                open = SendAll(connection, piece.bytes);
            if (!open) break;
        }
        // Hold the connection until the prober closes it or the test ends.
        while (open && mode_ == Mode::kNeverRead) open = PauseUntil(due + std::chrono::hours(1));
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
    Mode mode_;
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool accepted_ = false;    // guarded by lock_
    bool peerClosed_ = false;  // guarded by lock_
    bool sendFailed_ = false;  // guarded by lock_
    std::atomic<std::uint64_t> bytesSent_{0};
};

}  // namespace probetest
