// Measures how fast CM servers greet: one TCP connection per endpoint, all opened at
// once by one background thread per round, watched with select() over non-blocking
// Winsock sockets. The caller's thread (the window thread) never blocks on it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "steam/cm_endpoints.h"
#include "steam/cm_probe.h"

namespace steam {

// One endpoint's result. Every endpoint of a round gets exactly one, as soon as it is
// known: kAnswered with the time from the moment its connection was established
// until a whole greeting frame had arrived (one round trip on a direct path), or
// kNoAnswer (refused, unreachable, closed, silent until the timeout, something
// other than a greeting, or no socket). Only a greeting counts as an answer, and
// no more than a greeting frame is ever read from a connection.
struct ProbeOutcome {
    std::uint32_t round = 0;  // the round it belongs to (CmProber::Start's result)
    std::size_t index = 0;    // position of the endpoint in that round's list
    ProbeResult result;
};

// Called on the round's thread, once per outcome, never after the round was
// cancelled (a cancel waits for a call in progress). It must not call the prober.
using ProbeSink = std::function<void(const ProbeOutcome&)>;

// Limits of a round: the message packing below and the select() sets.
constexpr std::size_t kMaxProbeEndpoints = 1024;
constexpr unsigned kMaxProbeTimeoutMs = 10 * 60 * 1000;

// An outcome as a posted window message: wParam holds the round (22 bits) and the
// index (10 bits), lParam the microseconds, or -1 for no answer.
void EncodeProbeMessage(const ProbeOutcome& outcome, WPARAM* wParam, LPARAM* lParam);
ProbeOutcome DecodeProbeMessage(WPARAM wParam, LPARAM lParam);

struct ProbeRound;  // one round's state, shared by the prober and the round's thread

class CmProber {
  public:
    // Outcomes are posted to window as message (see DecodeProbeMessage). Posting
    // never waits for the window; a window that is gone simply gets nothing.
    CmProber(HWND window, UINT message);
    // Outcomes go to sink on the round's thread (tests, tools without a window).
    explicit CmProber(ProbeSink sink);
    CmProber(const CmProber&) = delete;
    CmProber& operator=(const CmProber&) = delete;
    // Cancels the running round; does not wait for its thread.
    ~CmProber();

    // Cancels the running round and starts a new one over endpoints, each given
    // timeoutMs (at most kMaxProbeTimeoutMs) from its connect call to be connected
    // and greet. Returns at once with the new round's number (never 0), or 0 when no
    // round was started (more than kMaxProbeEndpoints endpoints, a timeout over the
    // limit, no thread): then nothing is delivered. An empty list delivers nothing.
    std::uint32_t Start(const std::vector<CmEndpoint>& endpoints, unsigned timeoutMs);

    // Once this returns, the running round delivers nothing more; its thread closes
    // its connections within a few tens of milliseconds and ends. Outcomes already
    // posted stay in the window's queue: compare their round with CurrentRound().
    void Cancel();

    // The round started last (0 before the first); unchanged by Cancel.
    std::uint32_t CurrentRound() const { return round_; }

  private:
    HWND window_ = nullptr;
    UINT message_ = 0;
    ProbeSink sink_;
    std::uint32_t round_ = 0;
    std::shared_ptr<ProbeRound> running_;  // the round Cancel stops; null when none
};

}  // namespace steam
