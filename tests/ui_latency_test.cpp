// The latency column of the real main window under Wine, against CM stand-ins on
// the loopback interface: measured figures, timeouts for silent and closed
// endpoints, the fastest region picked out, and the current pin.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "helpers/probe_server.h"
#include "steam/cm_probe.h"
#include "ui/kit.h"
#include "ui/main_window.h"
#include "ui_program_window.h"

namespace {

const char kYaHei[] = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";  // 微软雅黑
const std::string kTimedOut = "\xB3\xAC\xCA\xB1";          // 超时
const std::string kCurrent = "\xB5\xB1\xC7\xB0";           // 当前
const std::string kMeasuring = "\xA1\xAD";                 // …

using uitest::ProgramWindow;

// The number of a "<n> ms" cell, or -1 for any other text.
long Millis(const std::string& cell) {
    const std::string unit = " ms";
    if (cell.size() <= unit.size() || cell.compare(cell.size() - unit.size(), unit.size(), unit)) {
        return -1;
    }
    char* end = nullptr;
    const long n = std::strtol(cell.c_str(), &end, 10);
    return end == cell.c_str() + cell.size() - unit.size() ? n : -1;
}

// Dispatches messages until every cell has its figure (none empty, none saying
// it is measuring), for at most ms.
bool WaitUntilMeasured(ui::ListView& list, unsigned ms) {
    for (unsigned waited = 0; waited < ms; waited += 50) {
        bool measuring = false;
        for (int row = 0; row < 9; ++row) {
            const std::string cell = list.CellText(row, ui::kLatencyColumn);
            if (cell.empty() || cell.find(kMeasuring) != std::string::npos) measuring = true;
        }
        if (!measuring) return true;
        ui::WaitDispatching(50);
    }
    return false;
}

class LatencyColumnTest : public ::testing::Test {
  protected:
    // The built-in plan with the regions' targets replaced by the given endpoints
    // (region index, endpoint); regions without one have nothing to measure.
    static steam::ProbePlan Plan(const std::vector<steam::ProbeTarget>& targets) {
        steam::ProbePlan plan = steam::BuildProbePlan(steam::BuiltInRegions());
        plan.targets = targets;
        return plan;
    }
    probetest::WinsockUser winsock_;
    ui::Kit kit_{kYaHei, 12};
};

TEST_F(LatencyColumnTest, ShowsEachRegionsBestAnswerTimeoutsAndTheFastest) {
    ASSERT_TRUE(winsock_.Ok());
    probetest::TestServer fast({{40, probetest::GreetingFrame()}});
    probetest::TestServer slow({{400, probetest::GreetingFrame()}});
    probetest::TestServer slowSecond({{700, probetest::GreetingFrame()}});
    probetest::TestServer silent({});
    ProgramWindow p(kit_);
    // Region 1 answers fast; region 2 has a slow and a slower address; region 3
    // accepts and stays silent; region 4 refuses; the rest have no address here.
    p.hooks.probePlan = Plan({{0, fast.Endpoint()},
                              {1, slowSecond.Endpoint()},
                              {1, slow.Endpoint()},
                              {2, silent.Endpoint()},
                              {3, probetest::ClosedPort()}});
    p.hooks.probeTimeoutMs = 1500;
    ASSERT_TRUE(p.Build());
    p.window.Show(ui::Window::Animation::kNone);

    ASSERT_TRUE(WaitUntilMeasured(p.list, 5000));
    const long first = Millis(p.list.CellText(0, ui::kLatencyColumn));
    const long second = Millis(p.list.CellText(1, ui::kLatencyColumn));
    // The figure counts from the moment the prober sees its connection established,
    // which a loaded machine may see some milliseconds after the server accepted and
    // started its delay: the lower bounds leave the delays room for that.
    EXPECT_GE(first, 20);
    EXPECT_LT(first, 400);
    EXPECT_GE(second, 300) << "the region's best address counts";
    EXPECT_LT(second, 700);
    for (int row = 2; row < 9; ++row) {
        EXPECT_EQ(p.list.CellText(row, ui::kLatencyColumn), kTimedOut) << row;
    }
    EXPECT_EQ(p.list.EmphasisedRow(), 0);
    // The rows are still the region keys, and nothing got selected.
    for (int row = 0; row < 9; ++row) {
        EXPECT_EQ(p.list.CellText(row), steam::BuiltInRegions().Regions()[row].name);
    }
    EXPECT_EQ(p.list.SelectedRow(), std::nullopt);
}

TEST_F(LatencyColumnTest, CurrentPinIsMarkedBesideTheLatencyAndMeasuringAgainResets) {
    ASSERT_TRUE(winsock_.Ok());
    ProgramWindow p(kit_);
    p.hooks.probePlan = Plan({{2, probetest::ClosedPort()}});
    p.hooks.probeTimeoutMs = 1000;
    const std::size_t hongKong = 2;
    p.hooks.readPinnedRegion = [&] { return std::optional<std::size_t>(hongKong); };
    ASSERT_TRUE(p.Build());
    p.window.Show(ui::Window::Animation::kNone);
    ASSERT_TRUE(WaitUntilMeasured(p.list, 4000));
    EXPECT_EQ(p.list.CellText(2, ui::kLatencyColumn), kTimedOut + " " + kCurrent);
    EXPECT_EQ(p.list.CellText(3, ui::kLatencyColumn), kTimedOut);
    EXPECT_EQ(p.list.EmphasisedRow(), std::nullopt) << "no region answered";

    // A new round: the cells measure again, the pin stays.
    probetest::TestServer greeter({{0, probetest::GreetingFrame()}});
    p.hooks = ui::MainWindowHooks{};
    p.latency.Bind(p.window, p.list, Plan({{4, greeter.Endpoint()}}), 1000);
    p.latency.SetPinnedRegion(hongKong);
    p.latency.Measure();
    EXPECT_EQ(p.list.CellText(4, ui::kLatencyColumn), kMeasuring);
    ASSERT_TRUE(WaitUntilMeasured(p.list, 4000));
    EXPECT_GE(Millis(p.list.CellText(4, ui::kLatencyColumn)), 1);
    EXPECT_EQ(p.list.CellText(2, ui::kLatencyColumn), kTimedOut + " " + kCurrent);
    EXPECT_EQ(p.list.EmphasisedRow(), 4);

    p.latency.SetPinnedRegion(std::nullopt);
    EXPECT_EQ(p.list.CellText(2, ui::kLatencyColumn), kTimedOut);
}

}  // namespace
