// Runs one latency round and prints what arrives: by default over the built-in
// catalogue's 27 first-port endpoints with the program's 3 s timeout, or over the
// "a.b.c.d:port" endpoints given as arguments (one region each). Prints how long
// Start took, each outcome as it arrives, and the cells the list would show.
//   wine probe_demo.exe [endpoint ...]
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win_text.h"
#include "steam/cm_probe.h"
#include "steam/region_catalogue.h"
#include "steam/win/cm_prober.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Utf8(const GbkText& gbk) { return wintext::ToUtf8(wintext::Widen(gbk)); }

std::string EndpointText(const steam::CmEndpoint& e) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", e.address >> 24, (e.address >> 16) & 255,
                  (e.address >> 8) & 255, e.address & 255, e.port);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    steam::ProbePlan plan;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            steam::CmEndpoint endpoint;
            if (!steam::ParseEndpoint(argv[i], &endpoint)) {
                std::fprintf(stderr, "not an endpoint: %s\n", argv[i]);
                return 2;
            }
            plan.regions.push_back(argv[i]);
            plan.targets.push_back({plan.regions.size() - 1, endpoint});
        }
    } else {
        plan = steam::BuildProbePlan(steam::BuiltInRegions());
    }
    const std::vector<steam::CmEndpoint> endpoints = steam::PlanEndpoints(plan);

    std::mutex lock;
    std::condition_variable changed;
    std::vector<steam::ProbeResult> results(endpoints.size());
    std::size_t done = 0;
    const Clock::time_point start = Clock::now();
    steam::CmProber prober([&](const steam::ProbeOutcome& outcome) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const std::lock_guard<std::mutex> hold(lock);
        results[outcome.index] = outcome.result;
        ++done;
        const bool answered = outcome.result.state == steam::ProbeState::kAnswered;
        std::printf("%8.1f ms  %-22s %s", ms, EndpointText(endpoints[outcome.index]).c_str(),
                    answered ? "greeting after " : "no answer\n");
        if (answered) std::printf("%.1f ms\n", outcome.result.micros / 1000.0);
        changed.notify_all();
    });
    if (prober.Start(endpoints, steam::kProbeTimeoutMs) == 0) {
        std::fprintf(stderr, "no round\n");
        return 1;
    }
    const double startMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("Start returned after %.3f ms; %zu endpoints, timeout %u ms\n", startMs,
                endpoints.size(), steam::kProbeTimeoutMs);
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return done == endpoints.size(); });
    }
    std::printf("round complete after %.1f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());

    const std::vector<steam::RegionLatency> regions = steam::SummariseRegions(plan, results);
    const std::optional<std::size_t> fastest = steam::FastestRegion(regions);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        std::printf("%s %-20s %s\n", fastest == i ? "*" : " ", Utf8(plan.regions[i]).c_str(),
                    Utf8(steam::LatencyCellText(regions[i], false)).c_str());
    }
    return 0;
}
