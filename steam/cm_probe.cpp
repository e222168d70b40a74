// The latency probe's decisions: probe targets from the catalogue, the greeting
// frame check, and each region's figure and cell text.
#include "steam/cm_probe.h"

#include <algorithm>
#include <string>

#include "varnock_texts.h"

namespace steam {
namespace {

// The body length a whole header announces (little-endian).
std::uint32_t AnnouncedBody(std::string_view header) {
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(header[i]));
    };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

}  // namespace

ProbePlan BuildProbePlan(const RegionCatalogue& catalogue) {
    ProbePlan plan;
    for (const Region& r : catalogue.Regions()) plan.regions.push_back(r.name);
    for (std::size_t region = 0; region < plan.regions.size(); ++region) {
        const std::size_t firstOfRegion = plan.targets.size();
        for (std::string_view item : SplitEndpointList(catalogue.Regions()[region].endpoints)) {
            CmEndpoint endpoint;
            if (!ParseEndpoint(item, &endpoint)) continue;
            const bool seen = std::any_of(
                plan.targets.begin() + static_cast<std::ptrdiff_t>(firstOfRegion),
                plan.targets.end(),
                [&](const ProbeTarget& t) { return t.endpoint.address == endpoint.address; });
            if (!seen) plan.targets.push_back({region, endpoint});
        }
    }
    return plan;
}

std::vector<CmEndpoint> PlanEndpoints(const ProbePlan& plan) {
    std::vector<CmEndpoint> endpoints;
    endpoints.reserve(plan.targets.size());
    for (const ProbeTarget& target : plan.targets) endpoints.push_back(target.endpoint);
    return endpoints;
}

GreetingCheck CheckGreeting(std::string_view received) {
    // Judge each byte as soon as it is there, so a stream that cannot be a greeting
    // is given up at once instead of at the timeout.
    for (std::size_t i = 0; i < kGreetingMagic.size() && 4 + i < received.size(); ++i) {
        if (received[4 + i] != kGreetingMagic[i]) return GreetingCheck::kNotGreeting;
    }
    if (received.size() < kGreetingHeaderSize) return GreetingCheck::kIncomplete;
    const std::uint32_t body = AnnouncedBody(received);
    if (body < kGreetingMinBody || body > kGreetingMaxBody) return GreetingCheck::kNotGreeting;
    return received.size() - kGreetingHeaderSize >= body ? GreetingCheck::kGreeting
                                                         : GreetingCheck::kIncomplete;
}

std::size_t GreetingReader::Wanted() const {
    if (state_ != GreetingCheck::kIncomplete) return 0;
    if (headerSize_ < kGreetingHeaderSize) return kGreetingHeaderSize - headerSize_;
    return bodyMissing_;
}

std::size_t GreetingReader::Take(std::string_view received) {
    std::size_t taken = 0;
    while (state_ == GreetingCheck::kIncomplete && taken < received.size()) {
        if (headerSize_ < kGreetingHeaderSize) {
            // Byte by byte, so that a stream that cannot be a greeting is given up
            // at the first byte that shows it.
            header_[headerSize_++] = received[taken++];
            state_ = CheckGreeting(std::string_view(header_, headerSize_));
            if (state_ == GreetingCheck::kIncomplete && headerSize_ == kGreetingHeaderSize) {
                bodyMissing_ = AnnouncedBody(std::string_view(header_, headerSize_));
            }
        } else {
            const std::size_t part = std::min<std::size_t>(bodyMissing_, received.size() - taken);
            taken += part;
            bodyMissing_ -= static_cast<std::uint32_t>(part);
            if (bodyMissing_ == 0) state_ = GreetingCheck::kGreeting;
        }
    }
    return taken;
}

std::vector<RegionLatency> SummariseRegions(const ProbePlan& plan,
                                            const std::vector<ProbeResult>& results) {
    std::vector<RegionLatency> regions(plan.regions.size());
    std::vector<bool> pending(plan.regions.size(), false);
    for (std::size_t i = 0; i < plan.targets.size(); ++i) {
        const std::size_t region = plan.targets[i].region;
        if (region >= regions.size()) continue;
        const ProbeResult result = i < results.size() ? results[i] : ProbeResult{};
        RegionLatency& latency = regions[region];
        if (result.state == ProbeState::kPending) {
            pending[region] = true;
        } else if (result.state == ProbeState::kAnswered) {
            if (latency.state != LatencyState::kAnswered || result.micros < latency.micros) {
                latency.micros = result.micros;
            }
            latency.state = LatencyState::kAnswered;
        }
    }
    for (std::size_t region = 0; region < regions.size(); ++region) {
        if (regions[region].state != LatencyState::kAnswered && !pending[region]) {
            regions[region].state = LatencyState::kNoAnswer;
        }
    }
    return regions;
}

std::optional<std::size_t> FastestRegion(const std::vector<RegionLatency>& regions) {
    std::optional<std::size_t> fastest;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (regions[i].state != LatencyState::kAnswered) continue;
        if (!fastest || regions[i].micros < regions[*fastest].micros) fastest = i;
    }
    return fastest;
}

GbkText LatencyCellText(const RegionLatency& latency, bool currentPin) {
    GbkText text;
    switch (latency.state) {
        case LatencyState::kAnswered: {
            // A sub-millisecond answer (a local test server) still reads as a time.
            const std::uint64_t ms = std::max<std::uint64_t>(1, (latency.micros + 500ull) / 1000);
            text = std::to_string(ms) + " ms";
            break;
        }
        case LatencyState::kNoAnswer:
            text = texts::kTimedOut;
            break;
        case LatencyState::kProbing:
            text = texts::kProbing;
            break;
    }
    if (currentPin) text += texts::kCurrentPin;
    return text;
}

bool RoundComplete(const ProbePlan& plan, const std::vector<ProbeResult>& results) {
    if (results.size() < plan.targets.size()) return false;
    return std::none_of(results.begin(),
                        results.begin() + static_cast<std::ptrdiff_t>(plan.targets.size()),
                        [](const ProbeResult& r) { return r.state == ProbeState::kPending; });
}

bool SilentWhileOthersAnswered(const ProbePlan& plan,
                               const std::vector<ProbeResult>& completedRound,
                               const GbkText& region) {
    if (!RoundComplete(plan, completedRound)) return false;
    const auto found = std::find(plan.regions.begin(), plan.regions.end(), region);
    if (found == plan.regions.end()) return false;
    const std::size_t index = static_cast<std::size_t>(found - plan.regions.begin());
    const std::vector<RegionLatency> regions = SummariseRegions(plan, completedRound);
    if (regions[index].state == LatencyState::kAnswered) return false;
    return FastestRegion(regions).has_value();
}

}  // namespace steam
