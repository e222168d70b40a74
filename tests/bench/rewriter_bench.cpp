// How the config rewriter compares with merely copying the file: the decision (edits
// and check), a plain read + write of the same file, and the full rewrite in place,
// on a synthetic config.vdf of about 10 MB; the reader's plain stepper alone, in its
// SSE2 and AVX2 builds; and the decision on files made to be slow to read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/file_store.h"
#include "steam/config_rewriter.h"
#include "steam/keyvalues.h"
#include "steam/keyvalues_plain.h"
#include "steam/region_catalogue.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTargetSize = 10u << 20;
const GbkText kHongKong = "\xCF\xE3\xB8\xDB";  // 香港

// A config.vdf the way a long-used Steam install grows one: the Steam block with its
// "CM" pair and a CMWebSocket block of host keys near the top, then thousands of
// per-app blocks, with a UTF-8 (non-ASCII) value every few dozen lines and a few
// more CM host blocks further down. withCm false leaves the "CM" pair out, so that
// a pin has to insert it.
std::string SyntheticConfig(bool withCm) {
    std::string text =
        "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n"
        "\t\t\t{\n"
        "\t\t\t\t\"AutoUpdateWindowEnabled\"\t\t\"0\"\n"
        "\t\t\t\t\"cip\"\t\t\"02000000a0c0a1f3a4d51f0e00\"\n";
    if (withCm) {
        text +=
            "\t\t\t\t\"CM\"\t\t\"155.133.248.34:27017;162.254.196.67:27018;162.254.196.68:"
            "27019\"\n";
    }
    text += "\t\t\t\t\"CMWebSocket\"\n\t\t\t\t{\n";
    const char* sites[] = {"sgp1", "hkg1", "tyo1", "lax1", "sea1", "ord1", "syd1", "sha1"};
    for (int i = 0; i < 24; ++i) {
        text += "\t\t\t\t\t\"cm" + std::to_string(i % 5 + 1) + "-" + sites[i % 8] +
                ".cm.steampowered.com:" + std::to_string(27017 + i % 8) +
                "\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LastPingTimestamp\"\t\t\"1616331884\"\n"
                "\t\t\t\t\t\t\"LastPingValue\"\t\t\"121\"\n\t\t\t\t\t}\n";
    }
    text += "\t\t\t\t}\n\t\t\t\t\"apps\"\n\t\t\t\t{\n";
    for (unsigned app = 10; text.size() < kTargetSize; app += 10) {
        const std::string id = std::to_string(app);
        text += "\t\t\t\t\t\"" + id + "\"\n\t\t\t\t\t{\n";
        text += "\t\t\t\t\t\t\"LastPlayed\"\t\t\"" + std::to_string(1600000000 + app * 7) + "\"\n";
        text += "\t\t\t\t\t\t\"Playtime\"\t\t\"" + std::to_string(app % 9973) + "\"\n";
        text += "\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-novid -high +fps_max 0\"\n";
        text += "\t\t\t\t\t\t\"cloud\"\n\t\t\t\t\t\t{\n";
        text += "\t\t\t\t\t\t\t\"last_sync_state\"\t\t\"synchronized\"\n";
        text += "\t\t\t\t\t\t\t\"quota_bytes\"\t\t\"" + std::to_string(app * 1024) + "\"\n";
        text += "\t\t\t\t\t\t}\n";
        if (app % 40 == 0) {
            // UTF-8 names: the odd one has an odd number of high bytes.
            text += (app % 80 == 0)
                        ? "\t\t\t\t\t\t\"name\"\t\t\"\xE5\xA4\x9C\xE8\xA1\x8C\xE8\x80\x85\"\n"
                        : "\t\t\t\t\t\t\"name\"\t\t\"\xE6\xB8\xB8\xE6\x88\x8F\"\n";
        }
        if (app % 100000 == 0) {
            text +=
                "\t\t\t\t\t\t\"cm3-fra1.cm.steampowered.com:27018\"\n\t\t\t\t\t\t{\n"
                "\t\t\t\t\t\t\t\"LastPingValue\"\t\t\"1\"\n\t\t\t\t\t\t}\n";
        }
        text += "\t\t\t\t\t}\n";
    }
    text += "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
    return text;
}

const std::string& Config() {
    static const std::string text = SyntheticConfig(true);
    return text;
}

// The pin to Hong Kong, as the start run asks for it.
const ConfigChange& HongKong() {
    static const ConfigChange change = [] {
        const steam::Region& region = *steam::BuiltInRegions().Find(kHongKong);
        ConfigChange c;
        c.endpoints = region.endpoints;
        c.hostText = region.host;
        return c;
    }();
    return change;
}

// A private folder holding the source file for the copy and the file rewritten in
// place; both start as the synthetic config.
class BenchFolder {
  public:
    BenchFolder() {
        root_ = fs::temp_directory_path() /
                ("varnock-bench-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directory(root_);
        filestore::ReplaceWholeFile(Path("config.vdf"), Config());
    }
    ~BenchFolder() {
        std::error_code error;
        fs::remove_all(root_, error);
    }
    GbkText Path(const char* name) const { return (root_ / name).string(); }

  private:
    fs::path root_;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

// The decision as the file step makes it: the old text read once for the edits, the
// new one read again where it changed. kind 0: pin, 1: unpin, 2: pin of a
// file without the CM pair (the pair inserted into the Steam block).
void BM_Plan(benchmark::State& state) {
    static const std::string withoutCm = SyntheticConfig(false);
    const std::string& text = state.range(0) == 2 ? withoutCm : Config();
    ConfigChange change = HongKong();
    if (state.range(0) == 1) change.kind = ConfigChange::Kind::kUnpin;
    for (auto _ : state) {
        ConfigPlan plan = PlanConfigRewrite(text, change, ConfigFileRole::kMain);
        if (plan.outcome != RewriteResult::kRewritten) {
            state.SkipWithError("not rewritten");
            break;
        }
        benchmark::DoNotOptimize(plan.splices.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The same file layer the rewriter uses: read whole, write whole to another path
// (temporary file, flush, one replace).
void BM_PlainCopy(benchmark::State& state) {
    const GbkText source = Folder().Path("config.vdf");
    const GbkText target = Folder().Path("copy.vdf");
    for (auto _ : state) {
        std::string bytes;  // a fresh buffer, as one rewrite has
        if (filestore::ReadWholeFile(source, &bytes).status != filestore::ReadStatus::kOk ||
            !filestore::ReplaceWholeFile(target, bytes)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Config().size()));
}

// A bare stdio copy with no flush to disk, for scale.
void BM_StdioCopyNoFlush(benchmark::State& state) {
    const GbkText source = Folder().Path("config.vdf");
    const GbkText target = Folder().Path("stdio.vdf");
    std::string bytes(Config().size() + 1, '\0');
    for (auto _ : state) {
        std::FILE* in = std::fopen(source.c_str(), "rb");
        std::FILE* out = std::fopen(target.c_str(), "wb");
        if (!in || !out) {
            if (in) std::fclose(in);
            if (out) std::fclose(out);
            state.SkipWithError("stdio copy failed");
            break;
        }
        const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fwrite(bytes.data(), 1, n, out);
        std::fclose(in);
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Config().size()));
}

// Read + decide + check + replace in place. From the second round on the file is
// already rewritten; that costs the same, since the same tokens change and are
// written. withCm false: the file has no CM pair, so every round inserts it into a
// fresh copy of the file.
void Rewrite(benchmark::State& state, bool withCm) {
    static const std::string withoutCm = SyntheticConfig(false);
    const std::string& text = withCm ? Config() : withoutCm;
    const GbkText path = Folder().Path(withCm ? "rewritten.vdf" : "inserted.vdf");
    filestore::ReplaceWholeFile(path, text);
    const ConfigRewriter rewriter([](unsigned) {});
    for (auto _ : state) {
        if (!withCm) {
            state.PauseTiming();
            filestore::ReplaceWholeFile(path, text);
            state.ResumeTiming();
        }
        if (rewriter.Rewrite(path, HongKong(), ConfigFileRole::kMain).result !=
            RewriteResult::kRewritten) {
            state.SkipWithError("rewrite failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Rewrite(benchmark::State& state) { Rewrite(state, true); }
void BM_RewriteInsert(benchmark::State& state) { Rewrite(state, false); }

// Files made to be slow to read, 10 MB each: kind 0 of "{", 1 of quotes, 2 of "//",
// and 3 a block of nothing but CM pairs, every one of which a pin changes. The
// first three have no place for the pin.
void BM_PlanHostile(benchmark::State& state) {
    static const std::string shapes[] = {std::string(kTargetSize, '{'),
                                         std::string(kTargetSize, '"'),
                                         [] {
                                             std::string s;
                                             while (s.size() < kTargetSize) s += "//";
                                             return s;
                                         }(),
                                         [] {
                                             std::string s = "\"a\"\n{\n";
                                             while (s.size() < kTargetSize) {
                                                 s += "\t\"CM\"\t\"1\" \"cm\" \"2\"\n";
                                             }
                                             return s + "}\n";
                                         }()};
    const std::string& text = shapes[state.range(0)];
    for (auto _ : state) {
        ConfigPlan plan = PlanConfigRewrite(text, HongKong(), ConfigFileRole::kMain);
        benchmark::DoNotOptimize(plan.splices.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The reading of the whole file by the plain stepper, as the decision for a pin asks
// it to step (inside the Steam block: keys two bytes long, long ones holding ':'),
// with the reader's search for a NUL and the few tokens the stepper leaves to it; arg
// 0 the SSE2 build, 1 the AVX2 one (skipped where the processor lacks AVX2).
void BM_PlainStepper(benchmark::State& state) {
    const bool avx2 = state.range(0) == 1;
    if (avx2 && steam::plain::ChosenStepper() != steam::plain::StepAvx2) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    const std::string& text = Config();
    steam::KvReader::Wanted wanted;
    wanted.keyLength = 2;
    wanted.minKeyLength = 21;
    wanted.longKeyHolds = ':';
    wanted.maxCloseDepth = 3;
    for (auto _ : state) {
        steam::KvReader reader(text);
        while (reader.State().depth < 4) reader.Next();  // into the Steam block
        steam::KvReaderState at = reader.State();
        std::size_t stops = 0;
        while (at.pos + 64 <= reader.ContentEnd() && at.depth > 0) {
            (avx2 ? steam::plain::StepAvx2 : steam::plain::StepSse2)(
                text.data(), reader.ContentEnd(), wanted, &at);
            steam::KvReader on(text, at, reader.ContentEnd(), reader.ContentBegin());
            on.Next();  // what the stepper left to the token reading
            at = on.State();
            ++stops;
        }
        benchmark::DoNotOptimize(stops);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_Plan)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStepper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioCopyNoFlush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanHostile)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
