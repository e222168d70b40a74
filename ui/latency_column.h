// The region list's latency column: measures every region's CM servers in the
// background, fills each row's cell as answers come in, picks out the fastest
// region and marks the one Steam is pinned to now. Window thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "settings/gbk_text.h"
#include "steam/cm_probe.h"
#include "ui/kit.h"

namespace steam {
class CmProber;
}

namespace ui {

// The list's column the latency goes in (counted from 0).
constexpr int kLatencyColumn = 1;

// The message the probes' outcomes arrive with at the host window.
constexpr UINT kProbeOutcomeMessage = WM_APP + 1;

class LatencyColumn {
  public:
    LatencyColumn();
    ~LatencyColumn();
    LatencyColumn(const LatencyColumn&) = delete;
    LatencyColumn& operator=(const LatencyColumn&) = delete;

    // list: its rows are plan.regions, in order; the latency goes in its second
    // column (kLatencyColumn).
    // Both are borrowed and outlive this object, or are ended after it.
    void Bind(Window& window, ListView& list, steam::ProbePlan plan, unsigned timeoutMs);

    // Starts a new round over every target (the last round's late answers are
    // dropped); every cell shows that it is measuring.
    void Measure();

    // The row of the region of that index in the plan shows "当前" beside its
    // latency; none: no row does.
    void SetPinnedRegion(std::optional<std::size_t> region);

    // Whether the last completed round got no answer from any address of region
    // while another region answered (steam::SilentWhileOthersAnswered); false
    // before any round has completed.
    bool SilentWhileOthersAnswered(const GbkText& region) const;

  private:
    void OnOutcome(WPARAM wp, LPARAM lp);
    void Show();

    ListView* list_ = nullptr;
    steam::ProbePlan plan_;
    unsigned timeoutMs_ = steam::kProbeTimeoutMs;
    std::vector<steam::ProbeResult> results_;    // one per plan target, this round
    std::vector<steam::ProbeResult> completed_;  // the last round that completed
    std::optional<std::size_t> pinned_;
    std::unique_ptr<steam::CmProber> prober_;
};

}  // namespace ui
