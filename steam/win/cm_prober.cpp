// The CM prober: one thread per round, non-blocking sockets and select().
// Winsock sizes its select() sets at compile time; ours must hold a whole round.
#define FD_SETSIZE 1024
#include "steam/win/cm_prober.h"

#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>

static_assert(steam::kMaxProbeEndpoints <= FD_SETSIZE, "a round must fit one select() set");

namespace steam {

namespace {

constexpr unsigned kRoundBits = 22;
constexpr unsigned kIndexBits = 10;
static_assert(std::size_t{1} << kIndexBits == kMaxProbeEndpoints, "index field size");
constexpr std::uint32_t kRoundMask = (1u << kRoundBits) - 1;

// How often a waiting round looks at its cancel flag.
constexpr long kCancelCheckMicros = 50 * 1000;

std::int64_t Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

std::int64_t Frequency() {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
}

}  // namespace

// What the prober and the round's thread share. The thread owns the sockets; the
// lock only guards the cancel flag against a delivery in progress.
struct ProbeRound {
    std::uint32_t id = 0;
    std::vector<CmEndpoint> endpoints;
    unsigned timeoutMs = 0;
    HWND window = nullptr;
    UINT message = 0;
    ProbeSink sink;

    std::mutex lock;
    bool cancelled = false;             // guarded by lock
    std::atomic<bool> stopSoon{false};  // read unlocked by the waiting thread

    // Hands one outcome over unless the round was cancelled meanwhile.
    void Deliver(std::size_t index, ProbeResult result) {
        const std::lock_guard<std::mutex> hold(lock);
        if (cancelled) return;
        const ProbeOutcome outcome{id, index, result};
        if (sink) {
            sink(outcome);
        } else {
            WPARAM wParam = 0;
            LPARAM lParam = 0;
            EncodeProbeMessage(outcome, &wParam, &lParam);
            PostMessageW(window, message, wParam, lParam);
        }
    }

    void Cancel() {
        const std::lock_guard<std::mutex> hold(lock);
        cancelled = true;
        stopSoon = true;
    }
};

namespace {

// One connection of a round.
struct Probe {
    enum class Stage { kConnecting, kReading, kDone };
    SOCKET socket = INVALID_SOCKET;
    Stage stage = Stage::kDone;
    std::int64_t deadline = 0;     // the connect call + the timeout
    std::int64_t established = 0;  // counter value when the connection was seen established
    GreetingReader reader;         // the greeting so far: its header and a count
};

class RoundRunner {
  public:
    explicit RoundRunner(ProbeRound& round)
        : round_(round), frequency_(Frequency()), probes_(round.endpoints.size()) {}

    void Run() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            for (std::size_t i = 0; i < probes_.size(); ++i) round_.Deliver(i, NoAnswer());
            return;
        }
        // Every socket first, then the connect calls back to back: a connection
        // that is established at once is then seen so by the first select() soon
        // after, and the time its creation takes (a wineserver call under Wine)
        // does not come between.
        for (std::size_t i = 0; i < probes_.size(); ++i) Create(i);
        for (std::size_t i = 0; i < probes_.size(); ++i) Connect(i);
        Watch();
        for (std::size_t i = 0; i < probes_.size(); ++i) {
            // Left open only when the round was cancelled: close without a result.
            if (probes_[i].socket != INVALID_SOCKET) closesocket(probes_[i].socket);
        }
        WSACleanup();
    }

  private:
    static ProbeResult NoAnswer() { return {ProbeState::kNoAnswer, 0}; }

    void Finish(std::size_t i, ProbeResult result) {
        Probe& probe = probes_[i];
        if (probe.socket != INVALID_SOCKET) closesocket(probe.socket);
        probe.socket = INVALID_SOCKET;
        probe.stage = Probe::Stage::kDone;
        round_.Deliver(i, result);
    }

    void Create(std::size_t i) {
        Probe& probe = probes_[i];
        probe.socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        u_long nonBlocking = 1;
        if (probe.socket == INVALID_SOCKET ||
            ioctlsocket(probe.socket, FIONBIO, &nonBlocking) != 0) {
            Finish(i, NoAnswer());
            return;
        }
        probe.stage = Probe::Stage::kConnecting;
    }

    void Connect(std::size_t i) {
        Probe& probe = probes_[i];
        if (probe.stage != Probe::Stage::kConnecting) return;  // no socket
        const CmEndpoint& endpoint = round_.endpoints[i];
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(endpoint.port);
        address.sin_addr.s_addr = htonl(endpoint.address);
        probe.deadline = Now() + frequency_ * round_.timeoutMs / 1000;
        if (connect(probe.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
            0) {
            probe.established = Now();
            probe.stage = Probe::Stage::kReading;
        } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
            Finish(i, NoAnswer());  // no route, no buffer space: known at once
        }
    }

    // The figure counts from the established connection, not from the connect call:
    // the handshake is a round trip of its own, and with it a direct path would
    // read as about two round trips.
    std::uint32_t MicrosSinceEstablished(const Probe& probe, std::int64_t now) const {
        const std::int64_t micros = (now - probe.established) * 1000000 / frequency_;
        return static_cast<std::uint32_t>(std::max<std::int64_t>(0, micros));
    }

    // The connection has completed: find out whether it did so with an error.
    void Connected(std::size_t i) {
        Probe& probe = probes_[i];
        probe.established = Now();
        int error = 0;
        int size = sizeof error;
        if (getsockopt(probe.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                       &size) != 0 ||
            error != 0) {
            Finish(i, NoAnswer());
            return;
        }
        probe.stage = Probe::Stage::kReading;
    }

    // Reads what is there, but never past the end of the greeting frame: a server
    // that floods after (or instead of) its greeting has its bytes left in the
    // socket, which is closed unread. A greeting is timed when its last byte is read.
    void Read(std::size_t i) {
        Probe& probe = probes_[i];
        char buffer[4096];
        while (probe.reader.State() == GreetingCheck::kIncomplete) {
            const int wanted = static_cast<int>(std::min(sizeof buffer, probe.reader.Wanted()));
            const int got = recv(probe.socket, buffer, wanted, 0);
            if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return;
            if (got <= 0) {
                Finish(i, NoAnswer());  // closed or reset before a greeting
                return;
            }
            probe.reader.Take(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
        if (probe.reader.State() == GreetingCheck::kGreeting) {
            Finish(i, {ProbeState::kAnswered, MicrosSinceEstablished(probe, Now())});
        } else {
            Finish(i, NoAnswer());
        }
    }

    void Watch() {
        for (;;) {
            if (round_.stopSoon) return;
            const std::int64_t now = Now();
            std::int64_t earliest = INT64_MAX;
            fd_set readable, writable, failed;
            FD_ZERO(&readable);
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            bool open = false;
            for (std::size_t i = 0; i < probes_.size(); ++i) {
                Probe& probe = probes_[i];
                if (probe.stage == Probe::Stage::kDone) continue;
                if (now >= probe.deadline) {
                    Finish(i, NoAnswer());
                    continue;
                }
                open = true;
                earliest = std::min(earliest, probe.deadline);
                if (probe.stage == Probe::Stage::kConnecting) {
                    FD_SET(probe.socket, &writable);  // connected
                    FD_SET(probe.socket, &failed);    // connection failed
                } else {
                    FD_SET(probe.socket, &readable);
                }
            }
            if (!open) return;

            const std::int64_t waitMicros = std::min<std::int64_t>(
                (earliest - now) * 1000000 / frequency_ + 1, kCancelCheckMicros);
            timeval wait{static_cast<long>(waitMicros / 1000000),
                         static_cast<long>(waitMicros % 1000000)};
            if (select(0, &readable, &writable, &failed, &wait) == SOCKET_ERROR) {
                // Not expected with valid sockets; end the round rather than spin.
                for (std::size_t i = 0; i < probes_.size(); ++i) {
                    if (probes_[i].stage != Probe::Stage::kDone) Finish(i, NoAnswer());
                }
                return;
            }
            for (std::size_t i = 0; i < probes_.size(); ++i) {
                Probe& probe = probes_[i];
                if (probe.stage == Probe::Stage::kConnecting) {
                    if (FD_ISSET(probe.socket, &failed)) {
                        Finish(i, NoAnswer());
                    } else if (FD_ISSET(probe.socket, &writable)) {
                        Connected(i);
                    }
                } else if (probe.stage == Probe::Stage::kReading &&
                           FD_ISSET(probe.socket, &readable)) {
                    Read(i);
                }
            }
        }
    }

    ProbeRound& round_;
    const std::int64_t frequency_;
    std::vector<Probe> probes_;  // one per endpoint, same order
};

DWORD WINAPI RunRound(void* parameter) {
    // The thread's own reference keeps the round alive after the prober is gone.
    const std::unique_ptr<std::shared_ptr<ProbeRound>> round(
        static_cast<std::shared_ptr<ProbeRound>*>(parameter));
    RoundRunner(**round).Run();
    return 0;
}

}  // namespace

void EncodeProbeMessage(const ProbeOutcome& outcome, WPARAM* wParam, LPARAM* lParam) {
    *wParam = static_cast<WPARAM>((outcome.round & kRoundMask) << kIndexBits |
                                  (outcome.index & (kMaxProbeEndpoints - 1)));
    *lParam = outcome.result.state == ProbeState::kAnswered
                  ? static_cast<LPARAM>(std::min<std::uint32_t>(outcome.result.micros, 0x7FFFFFFF))
                  : -1;
}

ProbeOutcome DecodeProbeMessage(WPARAM wParam, LPARAM lParam) {
    ProbeOutcome outcome;
    const std::uint32_t packed = static_cast<std::uint32_t>(wParam);
    outcome.round = packed >> kIndexBits;
    outcome.index = packed & (kMaxProbeEndpoints - 1);
    if (lParam >= 0) {
        outcome.result = {ProbeState::kAnswered, static_cast<std::uint32_t>(lParam)};
    } else {
        outcome.result = {ProbeState::kNoAnswer, 0};
    }
    return outcome;
}

CmProber::CmProber(HWND window, UINT message) : window_(window), message_(message) {}

CmProber::CmProber(ProbeSink sink) : sink_(std::move(sink)) {}

CmProber::~CmProber() { Cancel(); }

void CmProber::Cancel() {
    if (running_) running_->Cancel();
    running_.reset();
}

std::uint32_t CmProber::Start(const std::vector<CmEndpoint>& endpoints, unsigned timeoutMs) {
    Cancel();
    if (endpoints.size() > kMaxProbeEndpoints || timeoutMs > kMaxProbeTimeoutMs) return 0;
    // Round numbers run through what a message can carry, skipping 0.
    round_ = (round_ & kRoundMask) == kRoundMask ? 1 : round_ + 1;

    auto round = std::make_shared<ProbeRound>();
    round->id = round_;
    round->endpoints = endpoints;
    round->timeoutMs = timeoutMs;
    round->window = window_;
    round->message = message_;
    round->sink = sink_;
    if (endpoints.empty()) return round_;

    auto* threadReference = new std::shared_ptr<ProbeRound>(round);
    HANDLE thread = CreateThread(nullptr, 0, RunRound, threadReference, 0, nullptr);
    if (!thread) {
        delete threadReference;
        return 0;
    }
    CloseHandle(thread);  // the thread ends by itself; nobody waits for it
    running_ = std::move(round);
    return round_;
}

}  // namespace steam
