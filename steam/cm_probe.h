// The portable decisions of the region latency probe: which endpoints are probed,
// what counts as a CM's greeting (and how much of a connection's bytes are read for
// it), and what each region's latency cell says. The sockets live in
// steam/win/cm_prober; everything here is plain data: the greeting check and reader
// serve the prober's thread, the rest the window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "settings/gbk_text.h"
#include "steam/cm_endpoints.h"
#include "steam/region_catalogue.h"

namespace steam {

// How long an address has to greet, counted from the connect call (so a connection
// that takes long to be established has less time left to greet).
constexpr unsigned kProbeTimeoutMs = 3000;

// --- What is probed

struct ProbeTarget {
    std::size_t region;   // index into ProbePlan::regions
    CmEndpoint endpoint;  // the address with the first port its region lists for it
};

struct ProbePlan {
    std::vector<GbkText> regions;      // region names (CP936), in catalogue order
    std::vector<ProbeTarget> targets;  // grouped by region, addresses in list order
};

// One target per distinct address of every region of the catalogue,
// on the first port the region's list gives that address. Items that do not parse
// as an IPv4 endpoint are skipped; a region with none keeps its place with no target.
// For the built-in catalogue: 9 regions, 27 targets.
ProbePlan BuildProbePlan(const RegionCatalogue& catalogue);

// The targets' endpoints in target order: what the prober gets, so an outcome's
// index is the target's index.
std::vector<CmEndpoint> PlanEndpoints(const ProbePlan& plan);

// --- The greeting

// A CM greets first, unasked: a frame of a 4-byte little-endian body length, the
// ASCII magic "VT01", and the body.
constexpr std::string_view kGreetingMagic = "VT01";
constexpr std::size_t kGreetingHeaderSize = 8;
// Every CM message starts with a 4-byte message kind, and the greeting (an
// encryption request) is a few dozen bytes; a length outside this range is not one.
constexpr std::uint32_t kGreetingMinBody = 4;
constexpr std::uint32_t kGreetingMaxBody = 64 * 1024;

enum class GreetingCheck {
    kIncomplete,   // what arrived so far may still become a greeting: read on
    kGreeting,     // a whole greeting frame has arrived (bytes after it do not matter)
    kNotGreeting,  // the bytes cannot be a greeting: wrong magic or implausible length
};

// received: every byte read from the connection so far, from the first.
GreetingCheck CheckGreeting(std::string_view received);

// Reads a greeting from a connection, piece by piece as the bytes arrive. Only the
// header is kept; the body's bytes are counted, not stored, and it never asks for a
// byte past the end of the frame, so whatever a server sends after its greeting
// (or instead of the rest of it) is never read into the process. Its verdict on the
// bytes taken is always CheckGreeting's on the same bytes, and it is given as soon
// as the bytes decide it.
class GreetingReader {
  public:
    // How many bytes the next read may take: what is missing of the header, then of
    // the body; 0 once the verdict is in. Reading no more than this from the
    // connection leaves whatever follows the greeting unread.
    std::size_t Wanted() const;

    // Takes bytes from the start of received for as long as they can belong to a
    // greeting: up to the byte that decides (the frame's last one, or the first that
    // rules a greeting out), never past it. Returns how many it took.
    std::size_t Take(std::string_view received);

    // The verdict on the bytes taken so far.
    GreetingCheck State() const { return state_; }

  private:
    char header_[kGreetingHeaderSize] = {};
    std::size_t headerSize_ = 0;
    std::uint32_t bodyMissing_ = 0;  // once the header is complete
    GreetingCheck state_ = GreetingCheck::kIncomplete;
};

// --- Results and what the list shows

enum class ProbeState { kPending, kAnswered, kNoAnswer };

struct ProbeResult {
    ProbeState state = ProbeState::kPending;
    // When answered: from the moment the connection was established to the
    // greeting's last byte. On a direct path that is one network round trip (the
    // CM greets as soon as it has the connection), so it compares with ping; the
    // handshake before it, a round trip of its own, is not counted.
    std::uint32_t micros = 0;
};

enum class LatencyState {
    kProbing,   // no answer yet, a probe of the region is still open
    kAnswered,  // at least one address answered
    kNoAnswer,  // every probe of the region is done and none answered
};

struct RegionLatency {
    LatencyState state = LatencyState::kProbing;
    std::uint32_t micros = 0;  // the best answering address, when answered
};

// One entry per plan region. results has one entry per plan target (missing ones
// count as pending). A region shows its best answer as soon as it has one: all
// probes start together, so later answers of the same region are slower anyway.
std::vector<RegionLatency> SummariseRegions(const ProbePlan& plan,
                                            const std::vector<ProbeResult>& results);

// Index of the answered region with the smallest time (the first in list order on
// a tie); none when no region has answered.
std::optional<std::size_t> FastestRegion(const std::vector<RegionLatency>& regions);

// The latency cell, CP936: "<n> ms" (rounded to the nearest millisecond, at least 1),
// "超时" (timed out) or "…" while probing; with currentPin, " 当前" (current) follows.
GbkText LatencyCellText(const RegionLatency& latency, bool currentPin);

// --- Judging a region before it is pinned

// Whether every probe of a round has ended (results: one per plan target, as for
// SummariseRegions; a missing one is still pending).
bool RoundComplete(const ProbePlan& plan, const std::vector<ProbeResult>& results);

// Whether a pin of region should be asked about first: in a completed round
// (completedRound), no address of that region answered while at least one other
// region answered. False when no region answered at all (offline, or the probes
// are blocked: the round cannot tell a dead region from a dead network), when the
// round is not complete, and for a region the plan does not hold.
bool SilentWhileOthersAnswered(const ProbePlan& plan,
                               const std::vector<ProbeResult>& completedRound,
                               const GbkText& region);

}  // namespace steam
