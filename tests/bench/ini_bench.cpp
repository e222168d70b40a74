// How the INI store's cost grows with the document: loading a generated settings
// file, setting, reading and writing out every key, at 10,000 and 100,000 keys.
// Each benchmark does one whole-document job, so a store that stays linear takes
// about ten times as long at 100,000 keys as at 10,000 (scripts/bench ini prints
// the ratios).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "settings/ini_document.h"

namespace {

constexpr int kKeysPerSection = 1000;

struct Pair {
    GbkText section, key;
};

// The pairs of a damaged settings file: runs of a thousand keys per section,
// about 26 bytes a line as in a 2 MB file of 80,000 keys.
std::vector<Pair> Pairs(int keys) {
    std::vector<Pair> pairs;
    pairs.reserve(static_cast<std::size_t>(keys));
    for (int i = 0; i < keys; ++i) {
        pairs.push_back(
            {"Section" + std::to_string(i / kKeysPerSection), "key" + std::to_string(i)});
    }
    return pairs;
}

const GbkText kValue = "-udp -nofriendsui";

GbkText FileText(const std::vector<Pair>& pairs) {
    GbkText text;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i == 0 || pairs[i].section != pairs[i - 1].section) {
            text += "[" + pairs[i].section + "]\r\n";
        }
        text += pairs[i].key + "=" + kValue + "\r\n";
    }
    return text;
}

void Report(benchmark::State& state, const GbkText& text) {
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_IniLoadText(benchmark::State& state) {
    const GbkText text = FileText(Pairs(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        IniDocument doc;
        doc.LoadText(text);
        benchmark::DoNotOptimize(doc.KeyCount("", false));
    }
    Report(state, text);
}

// Builds the document key by key: every call looks the pair up and appends it.
void BM_IniSetValue(benchmark::State& state) {
    const std::vector<Pair> pairs = Pairs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        IniDocument doc;
        for (const Pair& p : pairs) doc.SetValue(p.section, p.key, kValue);
        benchmark::DoNotOptimize(doc.KeyCount("", false));
    }
    Report(state, FileText(pairs));
}

// Replaces every value of a full document, in the file's order.
void BM_IniSetExisting(benchmark::State& state) {
    const std::vector<Pair> pairs = Pairs(static_cast<int>(state.range(0)));
    const GbkText text = FileText(pairs);
    IniDocument doc;
    doc.LoadText(text);
    const GbkText other = "-tcp";
    for (auto _ : state) {
        for (const Pair& p : pairs) doc.SetValue(p.section, p.key, other);
    }
    Report(state, text);
}

// Reads every value of a full document, in the file's order.
void BM_IniGetValue(benchmark::State& state) {
    const std::vector<Pair> pairs = Pairs(static_cast<int>(state.range(0)));
    const GbkText text = FileText(pairs);
    IniDocument doc;
    doc.LoadText(text);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const Pair& p : pairs) total += doc.GetValue(p.section, p.key).size();
        if (total != pairs.size() * kValue.size()) state.SkipWithError("a key went missing");
        benchmark::DoNotOptimize(total);
    }
    Report(state, text);
}

void BM_IniToText(benchmark::State& state) {
    const GbkText text = FileText(Pairs(static_cast<int>(state.range(0))));
    IniDocument doc;
    doc.LoadText(text);
    for (auto _ : state) {
        const GbkText out = doc.ToText();
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, text);
}

#define VARNOCK_INI_BENCH(fn) BENCHMARK(fn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)

VARNOCK_INI_BENCH(BM_IniLoadText);
VARNOCK_INI_BENCH(BM_IniSetValue);
VARNOCK_INI_BENCH(BM_IniSetExisting);
VARNOCK_INI_BENCH(BM_IniGetValue);
VARNOCK_INI_BENCH(BM_IniToText);

}  // namespace

BENCHMARK_MAIN();
