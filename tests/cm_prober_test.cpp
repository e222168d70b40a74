// The CM prober against endpoints the test sets up on the loopback interface (a
// greeting after a delay, in pieces, silence, other bytes, a closed port, hostile
// servers, a handshake that completes late) and addresses with no CM behind them
// (in the test network of scripts/hermetic they are unreachable at once; on a real
// network they may also go unanswered: each way is no answer within the timeout).
#include "steam/win/cm_prober.h"

#include <psapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "helpers/probe_server.h"

namespace {

using probetest::GreetingFrame;
using probetest::TestServer;
using steam::CmEndpoint;
using steam::CmProber;
using steam::ProbeOutcome;
using steam::ProbeState;
using Clock = std::chrono::steady_clock;

const CmEndpoint kPrivateUnused{0x0AFFFF01, 27017};     // 10.255.255.1
const CmEndpoint kDocumentationNet{0xC0000201, 27017};  // 192.0.2.1

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Collects what a prober delivers, with the time each outcome arrived.
class Collector {
  public:
    Collector() : start_(Clock::now()) {}

    steam::ProbeSink Sink() {
        return [this](const ProbeOutcome& outcome) {
            const std::lock_guard<std::mutex> hold(lock_);
            outcomes_.push_back(outcome);
            arrivedMs_.push_back(MsSince(start_));
            changed_.notify_all();
        };
    }
    bool WaitFor(std::size_t count, unsigned ms) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(ms),
                                 [&] { return outcomes_.size() >= count; });
    }
    std::size_t Count() {
        const std::lock_guard<std::mutex> hold(lock_);
        return outcomes_.size();
    }
    // The outcome for index, with its arrival time; fails the test unless exactly one.
    ProbeOutcome Only(std::size_t index, long long* arrivedMs = nullptr) {
        const std::lock_guard<std::mutex> hold(lock_);
        ProbeOutcome found;
        int seen = 0;
        for (std::size_t i = 0; i < outcomes_.size(); ++i) {
            if (outcomes_[i].index != index) continue;
            found = outcomes_[i];
            if (arrivedMs) *arrivedMs = arrivedMs_[i];
            ++seen;
        }
        EXPECT_EQ(seen, 1) << "outcomes for index " << index;
        return found;
    }

  private:
    const Clock::time_point start_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<ProbeOutcome> outcomes_;
    std::vector<long long> arrivedMs_;
};

class CmProberTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(winsock_.Ok()); }
    probetest::WinsockUser winsock_;
};

TEST_F(CmProberTest, EachEndpointGetsOneOutcome) {
    const std::string frame = GreetingFrame();
    TestServer greeter({{200, frame}});
    TestServer pieces({{0, frame.substr(0, 3)}, {100, frame.substr(3, 7)}, {50, frame.substr(10)}});
    TestServer silent({});
    TestServer notCm({{0, "HTTP/1.0 400 Bad Request\r\n\r\n"}});
    TestServer neverAccepts({}, false);
    TestServer closesEarly({{0, frame.substr(0, 8)}});  // then the test closes it below
    const std::vector<CmEndpoint> endpoints = {
        greeter.Endpoint(),      pieces.Endpoint(),       silent.Endpoint(), notCm.Endpoint(),
        neverAccepts.Endpoint(), probetest::ClosedPort(), kPrivateUnused,    kDocumentationNet};
    constexpr unsigned kTimeoutMs = 1500;

    Collector collector;
    CmProber prober(collector.Sink());
    const Clock::time_point before = Clock::now();
    const std::uint32_t round = prober.Start(endpoints, kTimeoutMs);
    EXPECT_LT(MsSince(before), 500) << "Start must not wait for the probes";
    ASSERT_NE(round, 0u);
    EXPECT_EQ(prober.CurrentRound(), round);

    ASSERT_TRUE(collector.WaitFor(endpoints.size(), kTimeoutMs + 2000));
    for (std::size_t i = 0; i < endpoints.size(); ++i) {
        EXPECT_EQ(collector.Only(i).round, round);
    }

    // Timed from the connection's start to the greeting's last byte.
    const ProbeOutcome greeted = collector.Only(0);
    EXPECT_EQ(greeted.result.state, ProbeState::kAnswered);
    EXPECT_GE(greeted.result.micros, 190000u);
    EXPECT_LT(greeted.result.micros, kTimeoutMs * 1000u);
    const ProbeOutcome assembled = collector.Only(1);
    EXPECT_EQ(assembled.result.state, ProbeState::kAnswered);
    EXPECT_GE(assembled.result.micros, 140000u);

    for (std::size_t i = 2; i < endpoints.size(); ++i) {
        EXPECT_EQ(collector.Only(i).result.state, ProbeState::kNoAnswer) << "index " << i;
    }
    // Silence is waited out to the timeout; other bytes end the probe at once.
    long long silentMs = 0, notCmMs = 0;
    collector.Only(2, &silentMs);
    collector.Only(3, &notCmMs);
    EXPECT_GE(silentMs, kTimeoutMs - 50);
    EXPECT_LT(notCmMs, kTimeoutMs - 500);

    Sleep(200);
    EXPECT_EQ(collector.Count(), endpoints.size()) << "nothing after the last outcome";
}

TEST_F(CmProberTest, AGreetingAfterTheTimeoutIsNoAnswer) {
    TestServer late({{800, GreetingFrame()}});
    TestServer bodyLate({{0, GreetingFrame().substr(0, 20)}, {800, GreetingFrame().substr(20)}});
    Collector collector;
    CmProber prober(collector.Sink());
    ASSERT_NE(prober.Start({late.Endpoint(), bodyLate.Endpoint()}, 300), 0u);
    ASSERT_TRUE(collector.WaitFor(2, 3000));
    long long arrivedMs = 0;
    EXPECT_EQ(collector.Only(0, &arrivedMs).result.state, ProbeState::kNoAnswer);
    EXPECT_LT(arrivedMs, 750);
    EXPECT_EQ(collector.Only(1).result.state, ProbeState::kNoAnswer);
}

TEST_F(CmProberTest, ANewRoundSilencesTheOldOne) {
    TestServer silent({});
    TestServer neverAccepts({}, false);
    TestServer greeter({{0, GreetingFrame()}});
    Collector collector;
    CmProber prober(collector.Sink());
    const std::uint32_t first = prober.Start({silent.Endpoint(), neverAccepts.Endpoint()}, 10000);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(silent.WaitAccepted(3000));

    const std::uint32_t second = prober.Start({greeter.Endpoint()}, 2000);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(prober.CurrentRound(), second);
    ASSERT_TRUE(collector.WaitFor(1, 3000));
    const ProbeOutcome outcome = collector.Only(0);
    EXPECT_EQ(outcome.round, second);
    EXPECT_EQ(outcome.result.state, ProbeState::kAnswered);

    // The old round let go of its connection long before its own timeout.
    EXPECT_TRUE(silent.WaitPeerClosed(1000));
    Sleep(200);
    EXPECT_EQ(collector.Count(), 1u) << "the first round delivered something";
}

TEST_F(CmProberTest, DestroyingTheProberNeitherWaitsNorDelivers) {
    TestServer silent({});
    TestServer neverAccepts({}, false);
    Collector collector;
    auto prober = std::make_unique<CmProber>(collector.Sink());
    ASSERT_NE(prober->Start({silent.Endpoint(), neverAccepts.Endpoint()}, 10000), 0u);
    ASSERT_TRUE(silent.WaitAccepted(3000));

    const Clock::time_point before = Clock::now();
    prober.reset();
    EXPECT_LT(MsSince(before), 500);
    EXPECT_TRUE(silent.WaitPeerClosed(1000));
    Sleep(200);
    EXPECT_EQ(collector.Count(), 0u);
}

// The process's private bytes: its commit charge, PagefileUsage, which Windows
// also gives as PrivateUsage. Wine leaves PrivateUsage at 0 and gives the process's
// anonymous memory (resident and swapped) as PagefileUsage.
std::int64_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<std::int64_t>(counters.PagefileUsage);
}

TEST_F(CmProberTest, OnlyGreetingsCountWhateverTheServerDoes) {
    using Mode = TestServer::Mode;
    const std::string frame = GreetingFrame();
    std::vector<TestServer::Piece> trickle;
    for (char c : frame) trickle.push_back({40, std::string(1, c)});
    const std::string chunk(64 * 1024, '\x5A');
    constexpr unsigned kFloodChunks = 320;                        // 20 MiB
    const std::string fourGiB = std::string(4, '\xFF') + "VT01";  // 4 GiB - 1

    TestServer trickling(trickle);
    TestServer flooding({{0, frame}, {0, chunk, kFloodChunks}});
    TestServer huge({{0, fourGiB}, {0, chunk, kFloodChunks}});
    TestServer http(
        {{0, "HTTP/1.1 200 OK\r\nContent-Length: 20971520\r\n\r\n"}, {0, chunk, kFloodChunks}});
    TestServer reset({}, Mode::kReset);
    TestServer neverReads({}, Mode::kNeverRead);
    const std::vector<CmEndpoint> endpoints = {trickling.Endpoint(), flooding.Endpoint(),
                                               huge.Endpoint(),      http.Endpoint(),
                                               reset.Endpoint(),     neverReads.Endpoint()};

    Collector collector;
    CmProber prober(collector.Sink());
    const std::int64_t bytesBefore = PrivateBytes();
    ASSERT_NE(prober.Start(endpoints, steam::kProbeTimeoutMs), 0u);
    ASSERT_TRUE(collector.WaitFor(endpoints.size(), steam::kProbeTimeoutMs + 3000));
    const std::int64_t grown = PrivateBytes() - bytesBefore;

    // A greeting a byte every 40 ms still counts, late. (The schedule starts at the
    // accept, and the prober sees the connection established a moment after it.)
    const ProbeOutcome slow = collector.Only(0);
    EXPECT_EQ(slow.result.state, ProbeState::kAnswered);
    EXPECT_GE(slow.result.micros, (frame.size() - 1) * 40 * 1000 - 20000);
    // A greeting counts whatever follows it, and what follows is not read: the
    // prober closes the connection with the flood unread, which resets it, so the
    // server gets rid of no more than the sockets' buffers hold.
    const ProbeOutcome flooded = collector.Only(1);
    EXPECT_EQ(flooded.result.state, ProbeState::kAnswered);
    EXPECT_LT(flooded.result.micros, 1000000u);
    EXPECT_TRUE(flooding.WaitSendFailed(5000)) << "the flood was taken in";
    EXPECT_LT(flooding.BytesSent(), kFloodChunks * chunk.size());

    // Everything else is no answer, and only silence waits for the timeout.
    const char* names[] = {"4 GiB body", "HTTP", "reset", "never reads"};
    for (std::size_t i = 2; i < endpoints.size(); ++i) {
        long long arrivedMs = 0;
        const ProbeOutcome outcome = collector.Only(i, &arrivedMs);
        EXPECT_EQ(outcome.result.state, ProbeState::kNoAnswer) << names[i - 2];
        if (i < 5) {
            EXPECT_LT(arrivedMs, 1500) << names[i - 2] << " is given up at once";
        } else {
            EXPECT_GE(arrivedMs, steam::kProbeTimeoutMs - 50) << names[i - 2];
        }
    }
    EXPECT_TRUE(huge.WaitSendFailed(5000));
    EXPECT_TRUE(http.WaitSendFailed(5000));
    EXPECT_LT(grown, 4 << 20) << "the process grew by " << grown << " bytes";
}

// A listener whose accept queue is full when the probe connects: the probe's SYN is
// dropped and sent again after the first retransmission timeout (a second), so its
// connection is established late. After releaseMs it accepts and closes the
// connections that filled the queue; each connection it accepts after that gets a
// greeting at once.
class LateHandshakeServer {
  public:
    explicit LateHandshakeServer(unsigned releaseMs) {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(probetest::kLoopback);
        int size = sizeof a;
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        endpoint_ = {probetest::kLoopback, ntohs(a.sin_port)};
        // Connect until one connection is left waiting: the queue is full then.
        for (int i = 0; i < 16 && !full_; ++i) {
            SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            u_long nonBlocking = 1;
            ioctlsocket(filler, FIONBIO, &nonBlocking);
            connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fd_set set;
            FD_ZERO(&set);
            FD_SET(filler, &set);
            timeval wait{0, 300 * 1000};
            if (select(0, nullptr, &set, nullptr, &wait) == 1) {
                fillers_.push_back(filler);
            } else {
                closesocket(filler);
                full_ = true;
            }
        }
        thread_ = std::thread([this, releaseMs] { Serve(releaseMs); });
    }
    ~LateHandshakeServer() {
        stop_ = true;
        thread_.join();
        for (SOCKET s : fillers_) closesocket(s);
        closesocket(listener_);
    }
    bool Full() const { return full_; }
    CmEndpoint Endpoint() const { return endpoint_; }

  private:
    void Serve(unsigned releaseMs) {
        Sleep(releaseMs);
        std::vector<SOCKET> accepted;
        const std::string frame = GreetingFrame();
        std::size_t released = 0;
        while (!stop_) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(listener_, &set);
            timeval wait{0, 10 * 1000};
            if (select(0, &set, nullptr, nullptr, &wait) != 1) continue;
            SOCKET s = accept(listener_, nullptr, nullptr);
            if (s == INVALID_SOCKET) continue;
            if (released < fillers_.size()) {
                ++released;
                closesocket(s);
            } else {
                send(s, frame.data(), static_cast<int>(frame.size()), 0);
                accepted.push_back(s);
            }
        }
        for (SOCKET s : accepted) closesocket(s);
    }

    SOCKET listener_ = INVALID_SOCKET;
    CmEndpoint endpoint_;
    std::vector<SOCKET> fillers_;
    bool full_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(CmProberTest, TheFigureCountsFromTheEstablishedConnection) {
    LateHandshakeServer server(300);
    ASSERT_TRUE(server.Full());
    Collector collector;
    CmProber prober(collector.Sink());
    ASSERT_NE(prober.Start({server.Endpoint()}, steam::kProbeTimeoutMs), 0u);
    ASSERT_TRUE(collector.WaitFor(1, steam::kProbeTimeoutMs + 2000));
    long long arrivedMs = 0;
    const ProbeOutcome outcome = collector.Only(0, &arrivedMs);
    ASSERT_EQ(outcome.result.state, ProbeState::kAnswered);
    // The handshake took a SYN retransmission, a second; the greeting came right
    // after it, and only that counts.
    EXPECT_GE(arrivedMs, 800);
    EXPECT_LT(outcome.result.micros, 600000u);
}

TEST_F(CmProberTest, TheTimeoutCountsFromTheConnectCall) {
    // Established after about a second and greeted at once, but the bound of 600 ms
    // from the connect call has passed by then.
    LateHandshakeServer server(300);
    ASSERT_TRUE(server.Full());
    Collector collector;
    CmProber prober(collector.Sink());
    ASSERT_NE(prober.Start({server.Endpoint()}, 600), 0u);
    ASSERT_TRUE(collector.WaitFor(1, 3000));
    long long arrivedMs = 0;
    EXPECT_EQ(collector.Only(0, &arrivedMs).result.state, ProbeState::kNoAnswer);
    EXPECT_GE(arrivedMs, 550);
    EXPECT_LT(arrivedMs, 2000);
}

TEST_F(CmProberTest, Limits) {
    Collector collector;
    CmProber prober(collector.Sink());
    EXPECT_EQ(prober.Start(std::vector<CmEndpoint>(steam::kMaxProbeEndpoints + 1), 1000), 0u);
    EXPECT_EQ(prober.Start({probetest::ClosedPort()}, steam::kMaxProbeTimeoutMs + 1), 0u);
    EXPECT_NE(prober.Start({}, 1000), 0u);
    // A full round: every endpoint refused at once, every one reported.
    const std::vector<CmEndpoint> many(steam::kMaxProbeEndpoints, probetest::ClosedPort());
    const std::uint32_t round = prober.Start(many, 5000);
    ASSERT_NE(round, 0u);
    ASSERT_TRUE(collector.WaitFor(many.size(), 10000)) << collector.Count();
    for (std::size_t i = 0; i < many.size(); i += 97) {
        EXPECT_EQ(collector.Only(i).result.state, ProbeState::kNoAnswer);
    }
}

// --- Delivery to a window

TEST(ProbeMessage, RoundTrip) {
    const ProbeOutcome cases[] = {
        {1, 0, {ProbeState::kAnswered, 0}},
        {(1u << 22) - 1, steam::kMaxProbeEndpoints - 1, {ProbeState::kAnswered, 0x7FFFFFFF}},
        {77, 26, {ProbeState::kNoAnswer, 0}},
        {3, 5, {ProbeState::kAnswered, 123456}},
    };
    for (const ProbeOutcome& c : cases) {
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        steam::EncodeProbeMessage(c, &wParam, &lParam);
        const ProbeOutcome back = steam::DecodeProbeMessage(wParam, lParam);
        EXPECT_EQ(back.round, c.round);
        EXPECT_EQ(back.index, c.index);
        EXPECT_EQ(back.result.state, c.result.state);
        EXPECT_EQ(back.result.micros, c.result.micros);
    }
}

TEST_F(CmProberTest, OutcomesArePostedToTheWindow) {
    constexpr UINT kProbeMessage = WM_APP + 7;
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);

    TestServer silent({});
    TestServer greeter({{100, GreetingFrame()}});
    std::map<std::size_t, ProbeOutcome> byIndex;
    std::vector<ProbeOutcome> stale;
    {
        CmProber prober(window, kProbeMessage);
        const std::uint32_t first = prober.Start({silent.Endpoint()}, 10000);
        ASSERT_TRUE(silent.WaitAccepted(3000));
        const std::uint32_t second =
            prober.Start({greeter.Endpoint(), probetest::ClosedPort()}, 2000);
        ASSERT_NE(first, second);

        const Clock::time_point start = Clock::now();
        while (byIndex.size() < 2 && MsSince(start) < 4000) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, window, kProbeMessage, kProbeMessage, PM_REMOVE)) {
                const ProbeOutcome outcome = steam::DecodeProbeMessage(msg.wParam, msg.lParam);
                if (outcome.round == prober.CurrentRound()) {
                    EXPECT_TRUE(byIndex.emplace(outcome.index, outcome).second);
                } else {
                    stale.push_back(outcome);
                }
            }
        }
    }
    DestroyWindow(window);
    ASSERT_EQ(byIndex.size(), 2u);
    EXPECT_EQ(byIndex[0].result.state, ProbeState::kAnswered);
    EXPECT_GE(byIndex[0].result.micros, 90000u);
    EXPECT_EQ(byIndex[1].result.state, ProbeState::kNoAnswer);
    EXPECT_TRUE(stale.empty());
}

// --- The program's exit

TEST(CmProberExit, ExitProcessDoesNotWaitForOpenProbes) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" VARNOCK_PROBE_EXIT_HELPER L"\"";
    const Clock::time_point before = Clock::now();
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    // The helper's round would run for a minute; its exit must not wait for it.
    const DWORD waited = WaitForSingleObject(process.hProcess, 30000);
    const long long elapsedMs = MsSince(before);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(exitCode, 3u) << "the helper did not get as far as its exit";
    EXPECT_LT(elapsedMs, 15000);
}

}  // namespace
