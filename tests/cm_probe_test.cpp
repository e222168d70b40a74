// The latency probe's decisions: endpoint lists, the probe targets of the built-in
// catalogue, the greeting frame check, each region's figure and its cell text.
#include "steam/cm_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "builtin_catalogue.h"
#include "settings/ini_document.h"
#include "test_files.h"

namespace {

using steam::CmEndpoint;
using steam::GreetingCheck;
using steam::LatencyState;
using steam::ProbeResult;
using steam::ProbeState;
using steam::RegionLatency;
using testfiles::Gbk;

constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

steam::RegionCatalogue Catalogue(const std::string& text) {
    return testfiles::RegionsFromIni(text);
}

// --- Endpoint lists

TEST(CmEndpoints, SplitTrimsBlanksAndDropsEmptyItems) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(steam::SplitEndpointList("a:1;b:2"), (V{"a:1", "b:2"}));
    EXPECT_EQ(steam::SplitEndpointList(" a:1 ;\tb:2\t; ;;c:3;"), (V{"a:1", "b:2", "c:3"}));
    EXPECT_EQ(steam::SplitEndpointList(""), V{});
    EXPECT_EQ(steam::SplitEndpointList(" ; "), V{});
    EXPECT_EQ(steam::SplitEndpointList("a b:1"), V{"a b:1"});  // inner blanks stay
}

TEST(CmEndpoints, ParseTakesDottedQuadAndPortOnly) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t address;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"203.80.149.67:27017", true, Ip(203, 80, 149, 67), 27017},
        {"0.0.0.0:1", true, 0, 1},
        {"255.255.255.255:65535", true, 0xFFFFFFFFu, 65535},
        {"1.2.3.4:0", false, 0, 0},
        {"1.2.3.4:65536", false, 0, 0},
        {"1.2.3.4:123456", false, 0, 0},
        {"256.1.1.1:80", false, 0, 0},
        {"1.2.3.1000:80", false, 0, 0},
        {"1.2.3:80", false, 0, 0},
        {"1.2.3.4.5:80", false, 0, 0},
        {"1.2.3.4", false, 0, 0},
        {"1.2.3.4:", false, 0, 0},
        {"1.2.3.4:80x", false, 0, 0},
        {" 1.2.3.4:80", false, 0, 0},
        {"1..3.4:80", false, 0, 0},
        {"cm.example:27017", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        CmEndpoint endpoint{7, 7};
        EXPECT_EQ(steam::ParseEndpoint(c.text, &endpoint), c.ok) << c.text;
        const CmEndpoint expected = c.ok ? CmEndpoint{c.address, c.port} : CmEndpoint{7, 7};
        EXPECT_EQ(endpoint, expected) << c.text;
    }
}

// --- Probe targets

TEST(ProbePlan, BuiltInCatalogueGivesEachAddressOnceOnItsFirstPort) {
    const steam::ProbePlan plan = steam::BuildProbePlan(steam::BuiltInRegions());
    ASSERT_EQ(plan.regions.size(), 9u);
    EXPECT_EQ(plan.regions.front(), Gbk("江苏无锡联通"));
    EXPECT_EQ(plan.regions.back(), Gbk("澳大利亚悉尼"));
    ASSERT_EQ(plan.targets.size(), 27u);

    const std::size_t perRegion[] = {3, 3, 2, 3, 2, 8, 2, 2, 2};
    std::vector<std::size_t> counts(9, 0);
    std::set<std::uint32_t> addresses;
    for (const steam::ProbeTarget& target : plan.targets) {
        ASSERT_LT(target.region, 9u);
        ++counts[target.region];
        addresses.insert(target.endpoint.address);
        // Every address of the built-in lists is listed first with 27017.
        EXPECT_EQ(target.endpoint.port, 27017);
    }
    EXPECT_EQ(addresses.size(), 27u);
    EXPECT_EQ(counts, std::vector<std::size_t>(std::begin(perRegion), std::end(perRegion)));
    EXPECT_EQ(plan.targets[0].endpoint.address, Ip(203, 80, 149, 67));
    EXPECT_EQ(plan.targets[26].endpoint.address, Ip(103, 10, 125, 42));

    const std::vector<CmEndpoint> endpoints = steam::PlanEndpoints(plan);
    ASSERT_EQ(endpoints.size(), plan.targets.size());
    for (std::size_t i = 0; i < endpoints.size(); ++i) {
        EXPECT_EQ(endpoints[i], plan.targets[i].endpoint);
    }
}

TEST(ProbePlan, FirstListedPortPerAddressAndBadItemsSkipped) {
    const steam::ProbePlan plan = steam::BuildProbePlan(
        Catalogue("[Server]\r\n"
                  "A=10.0.0.1:27019;10.0.0.2:27018;10.0.0.1:27017;bad;10.0.0.2:27017\r\n"
                  "B=nothing:here;;\r\n"
                  "C= 10.0.0.1:27018 \r\n"
                  "[Other]\r\n"
                  "D=10.0.0.9:1"));
    ASSERT_EQ(plan.regions, (std::vector<GbkText>{"A", "B", "C"}));
    ASSERT_EQ(plan.targets.size(), 3u);
    EXPECT_EQ(plan.targets[0].region, 0u);
    EXPECT_EQ(plan.targets[0].endpoint, (CmEndpoint{Ip(10, 0, 0, 1), 27019}));
    EXPECT_EQ(plan.targets[1].region, 0u);
    EXPECT_EQ(plan.targets[1].endpoint, (CmEndpoint{Ip(10, 0, 0, 2), 27018}));
    // The same address under another region is probed for that region too.
    EXPECT_EQ(plan.targets[2].region, 2u);
    EXPECT_EQ(plan.targets[2].endpoint, (CmEndpoint{Ip(10, 0, 0, 1), 27018}));
}

// --- The greeting frame

std::string Frame(std::uint32_t length, std::string_view magic, std::size_t bodyBytes) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    out += magic;
    out.append(bodyBytes, '\x5A');
    return out;
}

TEST(Greeting, FrameCheck) {
    struct Case {
        const char* name;
        std::string bytes;
        GreetingCheck expected;
    };
    const std::string header = Frame(44, "VT01", 0);
    const Case cases[] = {
        {"nothing yet", "", GreetingCheck::kIncomplete},
        {"length only", header.substr(0, 4), GreetingCheck::kIncomplete},
        {"part of the magic", header.substr(0, 6), GreetingCheck::kIncomplete},
        {"header, no body", header, GreetingCheck::kIncomplete},
        {"body one short", Frame(44, "VT01", 43), GreetingCheck::kIncomplete},
        {"whole frame", Frame(44, "VT01", 44), GreetingCheck::kGreeting},
        {"frame and more", Frame(44, "VT01", 60), GreetingCheck::kGreeting},
        {"smallest body", Frame(4, "VT01", 4), GreetingCheck::kGreeting},
        {"largest body, header", Frame(64 * 1024, "VT01", 0), GreetingCheck::kIncomplete},
        {"wrong magic byte early", header.substr(0, 5) + "X", GreetingCheck::kNotGreeting},
        {"lower-case magic", Frame(44, "vt01", 44), GreetingCheck::kNotGreeting},
        {"magic first, no length", "VT01" + Frame(44, "", 0), GreetingCheck::kNotGreeting},
        {"an HTTP answer", "HTTP/1.1 400 Bad Request\r\n", GreetingCheck::kNotGreeting},
        {"empty body", Frame(0, "VT01", 0), GreetingCheck::kNotGreeting},
        {"body too short for a kind", Frame(3, "VT01", 3), GreetingCheck::kNotGreeting},
        {"body too long", Frame(64 * 1024 + 1, "VT01", 0), GreetingCheck::kNotGreeting},
        {"big-endian length", std::string("\0\0\0\x2C", 4) + "VT01" + std::string(44, 'Z'),
         GreetingCheck::kNotGreeting},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(steam::CheckGreeting(c.bytes), c.expected) << c.name;
    }
}

// The reader, fed a stream in pieces of a given size and asked only for what it
// wants each time, as the prober reads: what it took and its verdict.
struct ReadOutcome {
    std::size_t taken = 0;
    GreetingCheck state = GreetingCheck::kIncomplete;
};

ReadOutcome ReadInPieces(std::string_view stream, std::size_t piece) {
    steam::GreetingReader reader;
    ReadOutcome out;
    while (reader.Wanted() > 0 && out.taken < stream.size()) {
        const std::size_t offer = std::min({piece, reader.Wanted(), stream.size() - out.taken});
        const std::size_t took = reader.Take(stream.substr(out.taken, offer));
        if (reader.State() == GreetingCheck::kIncomplete) {
            EXPECT_EQ(took, offer) << "a piece within Wanted() is taken whole";
        }
        out.taken += took;
    }
    out.state = reader.State();
    return out;
}

TEST(Greeting, ReaderStopsAtTheFrameEndAndDecidesEarly) {
    const std::string flood(20000, '\x5A');
    struct Case {
        const char* name;
        std::string stream;
        std::size_t taken;  // bytes the reader takes before its verdict (or of all)
        GreetingCheck state;
    };
    const Case cases[] = {
        {"greeting alone", Frame(44, "VT01", 44), 52, GreetingCheck::kGreeting},
        {"greeting, then a flood", Frame(44, "VT01", 44) + flood, 52, GreetingCheck::kGreeting},
        {"largest body, then more", Frame(64 * 1024, "VT01", 64 * 1024 + 9), 8 + 64 * 1024,
         GreetingCheck::kGreeting},
        {"half a body", Frame(44, "VT01", 20), 28, GreetingCheck::kIncomplete},
        {"a 4 GiB body announced", Frame(0xFFFFFFFF, "VT01", 0) + flood, 8,
         GreetingCheck::kNotGreeting},
        {"an HTTP answer", "HTTP/1.1 200 OK\r\n\r\n" + flood, 5, GreetingCheck::kNotGreeting},
        {"wrong magic at its first byte", Frame(44, "XT01", 44), 5, GreetingCheck::kNotGreeting},
        {"empty body", Frame(0, "VT01", 0) + flood, 8, GreetingCheck::kNotGreeting},
        {"nothing", "", 0, GreetingCheck::kIncomplete},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const ReadOutcome got = ReadInPieces(c.stream, piece);
            EXPECT_EQ(got.taken, c.taken);
            EXPECT_EQ(got.state, c.state);
            EXPECT_EQ(got.state,
                      steam::CheckGreeting(std::string_view(c.stream).substr(0, c.taken)));
        }
    }
}

TEST(Greeting, ReaderTakesNoMoreThanItWants) {
    steam::GreetingReader reader;
    EXPECT_EQ(reader.Wanted(), steam::kGreetingHeaderSize);
    const std::string stream = Frame(10, "VT01", 10) + "after";
    // Offered everything at once, it takes the frame and leaves the rest.
    EXPECT_EQ(reader.Take(stream), 18u);
    EXPECT_EQ(reader.State(), GreetingCheck::kGreeting);
    EXPECT_EQ(reader.Wanted(), 0u);
    EXPECT_EQ(reader.Take("more"), 0u) << "nothing once decided";

    steam::GreetingReader partial;
    EXPECT_EQ(partial.Take(Frame(10, "VT01", 0)), 8u);
    EXPECT_EQ(partial.Wanted(), 10u) << "the body announced, no more";
    EXPECT_EQ(partial.Take(std::string(4, 'Z')), 4u);
    EXPECT_EQ(partial.Wanted(), 6u);
    EXPECT_EQ(partial.State(), GreetingCheck::kIncomplete);
}

// --- Region figures

// Regions 0..3: region 0 has targets 0 and 1, region 1 target 2, region 2 targets 3
// and 4, region 3 none.
steam::ProbePlan SmallPlan() {
    steam::ProbePlan plan;
    plan.regions = {"R0", "R1", "R2", "R3"};
    for (std::size_t region : {0, 0, 1, 2, 2}) {
        plan.targets.push_back({region, CmEndpoint{Ip(10, 0, 0, 1), 1}});
    }
    return plan;
}

ProbeResult Pending() { return {}; }
ProbeResult Silent() { return {ProbeState::kNoAnswer, 0}; }
ProbeResult Answer(std::uint32_t micros) { return {ProbeState::kAnswered, micros}; }

TEST(RegionLatency, BestAnswerProbingAndTimeout) {
    struct Case {
        const char* name;
        std::vector<ProbeResult> results;
        LatencyState r0;
        std::uint32_t r0Micros;
    };
    const Case cases[] = {
        {"all pending", {Pending(), Pending()}, LatencyState::kProbing, 0},
        {"one silent, one pending", {Silent(), Pending()}, LatencyState::kProbing, 0},
        {"first answer shows at once", {Answer(5000), Pending()}, LatencyState::kAnswered, 5000},
        {"best of two, later one", {Answer(9000), Answer(4000)}, LatencyState::kAnswered, 4000},
        {"best of two, earlier one", {Answer(4000), Answer(9000)}, LatencyState::kAnswered, 4000},
        {"an answer beside a silent one", {Silent(), Answer(7000)}, LatencyState::kAnswered, 7000},
        {"both silent", {Silent(), Silent()}, LatencyState::kNoAnswer, 0},
        {"results still missing", {Silent()}, LatencyState::kProbing, 0},
    };
    for (const Case& c : cases) {
        std::vector<ProbeResult> results = c.results;
        if (results.size() >= 2) results.resize(5, Silent());
        const std::vector<RegionLatency> regions = steam::SummariseRegions(SmallPlan(), results);
        ASSERT_EQ(regions.size(), 4u) << c.name;
        EXPECT_EQ(regions[0].state, c.r0) << c.name;
        if (c.r0 == LatencyState::kAnswered) {
            EXPECT_EQ(regions[0].micros, c.r0Micros) << c.name;
        }
        // A region without targets has nothing to wait for.
        EXPECT_EQ(regions[3].state, LatencyState::kNoAnswer) << c.name;
    }
}

TEST(RegionLatency, RegionsDoNotMix) {
    const std::vector<RegionLatency> regions = steam::SummariseRegions(
        SmallPlan(), {Silent(), Silent(), Answer(30000), Answer(20000), Pending()});
    EXPECT_EQ(regions[0].state, LatencyState::kNoAnswer);
    EXPECT_EQ(regions[1].state, LatencyState::kAnswered);
    EXPECT_EQ(regions[1].micros, 30000u);
    EXPECT_EQ(regions[2].state, LatencyState::kAnswered);
    EXPECT_EQ(regions[2].micros, 20000u);
}

TEST(RegionLatency, FastestIsTheSmallestAnsweredFirstOnTie) {
    const RegionLatency probing{LatencyState::kProbing, 0};
    const RegionLatency silent{LatencyState::kNoAnswer, 0};
    auto answered = [](std::uint32_t micros) {
        return RegionLatency{LatencyState::kAnswered, micros};
    };
    EXPECT_EQ(steam::FastestRegion({}), std::nullopt);
    EXPECT_EQ(steam::FastestRegion({probing, silent, probing}), std::nullopt);
    EXPECT_EQ(steam::FastestRegion({silent, answered(50000), probing, answered(20000)}), 3u);
    EXPECT_EQ(steam::FastestRegion({answered(20000), answered(50000), answered(20000)}), 0u);
    EXPECT_EQ(steam::FastestRegion({answered(1), probing}), 0u);
}

TEST(RegionLatency, CellText) {
    struct Case {
        RegionLatency latency;
        bool current;
        const char* utf8;
    };
    const Case cases[] = {
        {{LatencyState::kAnswered, 23456}, false, "23 ms"},
        {{LatencyState::kAnswered, 23500}, false, "24 ms"},
        {{LatencyState::kAnswered, 400}, false, "1 ms"},
        {{LatencyState::kAnswered, 0}, false, "1 ms"},
        {{LatencyState::kAnswered, 2999999}, false, "3000 ms"},
        {{LatencyState::kAnswered, 0xFFFFFFFFu}, false, "4294967 ms"},
        {{LatencyState::kNoAnswer, 0}, false, "超时"},
        {{LatencyState::kProbing, 0}, false, "…"},
        {{LatencyState::kAnswered, 87000}, true, "87 ms 当前"},
        {{LatencyState::kNoAnswer, 0}, true, "超时 当前"},
        {{LatencyState::kProbing, 0}, true, "… 当前"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(steam::LatencyCellText(c.latency, c.current), Gbk(c.utf8)) << c.utf8;
    }
}

// --- Asking before a pin

TEST(PinJudgement, ARoundIsCompleteOnceNoProbeIsPending) {
    EXPECT_TRUE(
        steam::RoundComplete(SmallPlan(), {Silent(), Answer(1), Silent(), Silent(), Answer(2)}));
    EXPECT_FALSE(
        steam::RoundComplete(SmallPlan(), {Silent(), Answer(1), Silent(), Pending(), Answer(2)}));
    EXPECT_FALSE(steam::RoundComplete(SmallPlan(), {Silent(), Answer(1), Silent(), Silent()}))
        << "a missing result is pending";
    EXPECT_FALSE(steam::RoundComplete(SmallPlan(), {}));
    EXPECT_TRUE(steam::RoundComplete(steam::ProbePlan{}, {}));
}

TEST(PinJudgement, AskOnlyWhenTheRegionWasSilentAndAnotherAnswered) {
    struct Case {
        const char* name;
        std::vector<ProbeResult> round;  // targets: R0 R0 R1 R2 R2
        const char* region;
        bool ask;
    };
    const Case cases[] = {
        {"every address of R0 silent, R1 answered",
         {Silent(), Silent(), Answer(9000), Silent(), Silent()},
         "R0",
         true},
        {"R0 silent, only R2's second address answered",
         {Silent(), Silent(), Silent(), Silent(), Answer(1)},
         "R0",
         true},
        {"one address of R0 answered",
         {Silent(), Answer(40000), Answer(9000), Silent(), Silent()},
         "R0",
         false},
        {"the region answered, the others not",
         {Answer(40000), Silent(), Silent(), Silent(), Silent()},
         "R0",
         false},
        {"no region answered: the round cannot judge",
         {Silent(), Silent(), Silent(), Silent(), Silent()},
         "R0",
         false},
        {"the round is still going",
         {Silent(), Silent(), Answer(9000), Silent(), Pending()},
         "R0",
         false},
        {"the region's own probe still going",
         {Silent(), Pending(), Answer(9000), Silent(), Silent()},
         "R0",
         false},
        {"a round without all its results", {Silent(), Silent(), Answer(9000)}, "R0", false},
        {"the answering region itself",
         {Silent(), Silent(), Answer(9000), Silent(), Silent()},
         "R1",
         false},
        {"a region the plan does not hold",
         {Silent(), Silent(), Answer(9000), Silent(), Silent()},
         "R9",
         false},
        {"a region without addresses shows 超时 and is asked about",
         {Silent(), Silent(), Answer(9000), Silent(), Silent()},
         "R3",
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(steam::SilentWhileOthersAnswered(SmallPlan(), c.round, c.region), c.ask)
            << c.name;
    }
}

}  // namespace
