// The start run's decisions, natively: a recording stand-in for the window and the
// system logs every step, and each case compares the whole log, so a step that is
// dropped, added or moved fails.
#include "steam/start_workflow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::Path;
using steam::RunOutcome;

// The messages, as the user reads them (CP936 bytes).
const std::string kNoRegion = "\xC7\xEB\xD1\xA1\xD4\xF1\xD2\xBB\xB8\xF6\xB7\xFE\xCE\xF1\xC6\xF7";
const std::string kStillRunning = "\xC7\xEB\xCF\xC8\xCD\xCB\xB3\xF6Steam!";
const std::string kNoSteamPath =
    "\xCE\xDE\xB7\xA8\xD5\xD2\xB5\xBDSteam\xBF\xCD\xBB\xA7\xB6\xCB\xC2\xB7\xBE\xB6!";
const std::string kLaunchFailed =
    "Steam\xD6\xF7\xBD\xF8\xB3\xCC\xD4\xCB\xD0\xD0\xCA\xA7\xB0\xDC,"
    "\xC7\xEB\xB3\xA2\xCA\xD4\xCA\xD6\xB6\xAF\xD4\xCB\xD0\xD0!";

Path P(const std::string& ascii) { return platform::AsciiPath(ascii); }
std::string S(const Path& path) { return platform::PathToUtf8(path); }

// The window and the system in one, logging each call as a line.
class Recorder : public steam::StartWorkflowHost,
                 public steam::SteamSystem,
                 public steam::Notifier {
  public:
    // What the world looks like.
    bool selected = true;
    std::string options = "-udp";
    bool runningAfterStop = false;
    std::string steamPath = "C:/Steam";
    std::string steamExe = "C:/Steam/steam.exe";
    std::vector<std::string> files;
    bool launchWorks = true;
    std::function<void(int waitNumber)> duringWait;  // runs inside each wait

    std::vector<std::string> log;

    bool HasSelectedRegion() override { return selected; }
    GbkText SelectedRegion() override { return "HK"; }
    GbkText LaunchOptions() override { return options; }
    void SaveLaunchOptions(const GbkText& text) override { log.push_back("save " + text); }
    void Wait(unsigned ms) override {
        log.push_back("wait " + std::to_string(ms));
        if (duringWait) duringWait(++waits_);
    }
    steam::Notifier& Notifier() override { return *this; }
    void EndProgram(int code) override { log.push_back("end " + std::to_string(code)); }

    int Show(const GbkText& text, const GbkText&, unsigned) override {
        log.push_back("show " + text);
        return 0;
    }

    void StopSteam() override { log.push_back("stop"); }
    bool SteamRunning() override {
        log.push_back("running?");
        return runningAfterStop;
    }
    Path ReadSteamPath() override { return P(steamPath); }
    Path ReadSteamExe() override { return P(steamExe); }
    std::vector<Path> ListFiles(const Path& folder) override {
        log.push_back("list " + S(folder));
        std::vector<Path> names;
        for (const std::string& f : files) names.push_back(P(f));
        return names;
    }
    void RewriteConfig(const Path& file, const GbkText& region) override {
        log.push_back("rewrite " + S(file) + " " + region);
    }
    bool Launch(const Path& program, const Path& folder, const Path& commandLine) override {
        log.push_back("launch " + S(program) + " in " + S(folder) + ": " + S(commandLine));
        return launchWorks;
    }

  private:
    int waits_ = 0;
};

struct Case {
    const char* name;
    std::function<void(Recorder&)> arrange;
    RunOutcome outcome;
    std::vector<std::string> log;
};

const std::vector<std::string> kStopped = {"save -udp", "stop", "wait 500", "running?"};

std::vector<std::string> Then(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(StartWorkflow, EachSituationRunsItsStepsInOrder) {
    const std::vector<Case> cases = {
        {"no row selected: only the message",
         [](Recorder& r) { r.selected = false; },
         RunOutcome::kNoRegion,
         {"show " + kNoRegion}},
        {"Steam still running after the stop: options kept, nothing else",
         [](Recorder& r) { r.runningAfterStop = true; }, RunOutcome::kSteamRunning,
         Then(kStopped, {"show " + kStillRunning})},
        {"no SteamPath: Steam stopped, nothing rewritten or started",
         [](Recorder& r) { r.steamPath.clear(); }, RunOutcome::kNoSteamPath,
         Then(kStopped, {"show " + kNoSteamPath})},
        {"config.vdf first, then each pending copy in listing order; decoys left alone",
         [](Recorder& r) {
             r.files = {"config.vdf.async",    "CONFIG.VDF.ASYNC",   "loginusers.vdf", "config.vdf",
                        "config.vdf.async.12", "xconfig.vdf.asyncx", "config.vdf.asyn"};
         },
         RunOutcome::kLaunched,
         Then(kStopped,
              {"list C:\\Steam\\config\\", "rewrite C:\\Steam\\config\\config.vdf HK",
               "rewrite C:\\Steam\\config\\config.vdf.async HK",
               "rewrite C:\\Steam\\config\\config.vdf.async.12 HK",
               "rewrite C:\\Steam\\config\\xconfig.vdf.asyncx HK", "wait 500",
               "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp", "end 0"})},
        {"an empty config folder still gets config.vdf written", [](Recorder&) {},
         RunOutcome::kLaunched,
         Then(kStopped,
              {"list C:\\Steam\\config\\", "rewrite C:\\Steam\\config\\config.vdf HK", "wait 500",
               "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp", "end 0"})},
        {"launch failing: its message, and the program stays",
         [](Recorder& r) { r.launchWorks = false; }, RunOutcome::kLaunchFailed,
         Then(kStopped,
              {"list C:\\Steam\\config\\", "rewrite C:\\Steam\\config\\config.vdf HK", "wait 500",
               "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp",
               "show " + kLaunchFailed})},
        {"an edit during the waits is what Steam gets; the saved options stay",
         [](Recorder& r) {
             r.duringWait = [&r](int n) {
                 if (n == 2) r.options = "-tcp";
             };
         },
         RunOutcome::kLaunched,
         Then(kStopped,
              {"list C:\\Steam\\config\\", "rewrite C:\\Steam\\config\\config.vdf HK", "wait 500",
               "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -tcp", "end 0"})},
        {"SteamPath with backslashes and a trailing one",
         [](Recorder& r) {
             r.steamPath = "D:\\Games/Steam";
             r.files = {"config.vdf.async"};
         },
         RunOutcome::kLaunched,
         Then(kStopped,
              {"list D:\\Games\\Steam\\config\\", "rewrite D:\\Games\\Steam\\config\\config.vdf HK",
               "rewrite D:\\Games\\Steam\\config\\config.vdf.async HK", "wait 500",
               "launch C:/Steam/steam.exe in D:\\Games/Steam: \"C:/Steam/steam.exe\" -udp",
               "end 0"})},
    };
    for (const Case& c : cases) {
        Recorder r;
        c.arrange(r);
        EXPECT_EQ(steam::StartWorkflow(r, r), c.outcome) << c.name;
        EXPECT_EQ(r.log, c.log) << c.name;
    }
}

TEST(StartWorkflow, APressDuringARunIsIgnoredAndTheRunGoesOn) {
    Recorder r;
    std::vector<RunOutcome> nested;
    r.duringWait = [&](int) { nested.push_back(steam::StartWorkflow(r, r)); };
    EXPECT_EQ(steam::StartWorkflow(r, r), RunOutcome::kLaunched);
    EXPECT_EQ(nested, std::vector<RunOutcome>(2, RunOutcome::kIgnored));
    EXPECT_EQ(
        r.log,
        Then(kStopped,
             {"list C:\\Steam\\config\\", "rewrite C:\\Steam\\config\\config.vdf HK", "wait 500",
              "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp", "end 0"}));

    // Once a run has ended, the next press runs again.
    Recorder next;
    next.selected = false;
    EXPECT_EQ(steam::StartWorkflow(next, next), RunOutcome::kNoRegion);
}

TEST(StartWorkflow, PendingCopiesAreNamedByTheExactFragment) {
    const struct {
        const char* name;
        bool pending;
    } cases[] = {
        {"config.vdf.async", true},     {"config.vdf.async1", true},
        {"old.config.vdf.async", true}, {"config.vdf", false},
        {"Config.vdf.async", false},    {"config.vdf.asyn", false},
        {"config_vdf.async", false},    {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(steam::IsPendingCopy(P(c.name)), c.pending) << c.name;
}

}  // namespace
