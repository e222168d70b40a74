// Probe outcomes arrive as window messages from the prober's thread; everything
// here runs on the window thread.
#include "ui/latency_column.h"

#include <utility>

#include "steam/win/cm_prober.h"

namespace ui {

LatencyColumn::LatencyColumn() = default;
LatencyColumn::~LatencyColumn() = default;

// Must come before Measure, which does nothing until the prober exists; outcomes posted to the
// window as kProbeOutcomeMessage reach OnOutcome through a handler that captures this.
void LatencyColumn::Bind(Window& window, ListView& list, steam::ProbePlan plan,
                         unsigned timeoutMs) {
    list_ = &list;
    plan_ = std::move(plan);
    timeoutMs_ = timeoutMs;
    prober_ = std::make_unique<steam::CmProber>(window.Handle(), kProbeOutcomeMessage);
    window.OnAppMessage(kProbeOutcomeMessage, [this](WPARAM wp, LPARAM lp) { OnOutcome(wp, lp); });
}

void LatencyColumn::Measure() {
    if (!prober_) return;
    // Every target starts this round from a default ProbeResult, replacing the last round's
    // answers.
    results_.assign(plan_.targets.size(), steam::ProbeResult{});
    if (prober_->Start(steam::PlanEndpoints(plan_), timeoutMs_) == 0) {
        // No round could start (no thread): nothing will answer.
        for (steam::ProbeResult& r : results_) r.state = steam::ProbeState::kNoAnswer;
        // The silent round counts as completed, so SilentWhileOthersAnswered sees it.
        completed_ = results_;
    }
    Show();
}

void LatencyColumn::SetPinnedRegion(std::optional<std::size_t> region) {
    pinned_ = region;
    Show();
}

void LatencyColumn::OnOutcome(WPARAM wp, LPARAM lp) {
    const steam::ProbeOutcome outcome = steam::DecodeProbeMessage(wp, lp);
    // An answer of an earlier round may still have been queued.
    if (!prober_ || outcome.round != prober_->CurrentRound()) return;
    // An index outside this round's targets is dropped rather than written out of range.
    if (outcome.index >= results_.size()) return;
    results_[outcome.index] = outcome.result;
    // completed_ changes only once the whole round is in, so queries keep seeing the previous full
    // round meanwhile.
    if (steam::RoundComplete(plan_, results_)) completed_ = results_;
    Show();
}

bool LatencyColumn::SilentWhileOthersAnswered(const GbkText& region) const {
    return steam::SilentWhileOthersAnswered(plan_, completed_, region);
}

void LatencyColumn::Show() {
    if (!list_) return;
    const std::vector<steam::RegionLatency> regions = steam::SummariseRegions(plan_, results_);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        // An empty pinned_ compares unequal to every index, so no row is marked.
        const bool pinned = pinned_ == i;
        list_->SetCellText(static_cast<int>(i), kLatencyColumn,
                           steam::LatencyCellText(regions[i], pinned));
    }
    const std::optional<std::size_t> fastest = steam::FastestRegion(regions);
    // With no fastest region, the emphasis is cleared.
    list_->SetEmphasisedRow(fastest ? std::optional<int>(static_cast<int>(*fastest))
                                    : std::nullopt);
}

}  // namespace ui
