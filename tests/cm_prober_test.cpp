// The CM prober against endpoints the test sets up on the loopback interface (a
// greeting after a delay, in pieces, silence, other bytes, a closed port) and
// addresses with no CM behind them (in this sandbox a silent gateway accepts every
// outside address but refuses on its own address; elsewhere they may go unanswered
// or be unreachable: each way is no answer within the timeout).
#include "steam/win/cm_prober.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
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
    TestServer greeter({{0, GreetingFrame()}});
    Collector collector;
    CmProber prober(collector.Sink());
    const std::uint32_t first = prober.Start({silent.Endpoint(), kPrivateUnused}, 10000);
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
    Collector collector;
    auto prober = std::make_unique<CmProber>(collector.Sink());
    ASSERT_NE(prober->Start({silent.Endpoint(), kPrivateUnused}, 10000), 0u);
    ASSERT_TRUE(silent.WaitAccepted(3000));

    const Clock::time_point before = Clock::now();
    prober.reset();
    EXPECT_LT(MsSince(before), 500);
    EXPECT_TRUE(silent.WaitPeerClosed(1000));
    Sleep(200);
    EXPECT_EQ(collector.Count(), 0u);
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
