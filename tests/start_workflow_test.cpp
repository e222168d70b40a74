// The start run's decisions, natively: a recording stand-in for the window and the
// system (with a Steam that exits when asked, ignores the request, or comes back)
// logs every step, and each case compares the whole log, so a step that is
// dropped, added or moved fails.
#include "steam/start_workflow.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

using platform::Path;
using steam::RunOutcome;
using testfiles::Gbk;

// The messages, as the user reads them (CP936 bytes).
const std::string kNoRegion = "\xC7\xEB\xD1\xA1\xD4\xF1\xD2\xBB\xB8\xF6\xB7\xFE\xCE\xF1\xC6\xF7";
const std::string kStillRunning = "\xC7\xEB\xCF\xC8\xCD\xCB\xB3\xF6Steam!";
const std::string kNoSteamPath =
    "\xCE\xDE\xB7\xA8\xD5\xD2\xB5\xBDSteam\xBF\xCD\xBB\xA7\xB6\xCB\xC2\xB7\xBE\xB6!";
const std::string kLaunchFailed =
    "Steam\xD6\xF7\xBD\xF8\xB3\xCC\xD4\xCB\xD0\xD0\xCA\xA7\xB0\xDC,"
    "\xC7\xEB\xB3\xA2\xCA\xD4\xCA\xD6\xB6\xAF\xD4\xCB\xD0\xD0!";

// A rewrite that left a file as it was: "写出配置文件失败,请重试." / "写出失败";
// "未能固定地区:config.vdf里找不到写入CM服务器的位置,文件未改动.",
// "配置文件的格式本程序不能安全改写,文件未改动." / "固定失败".
const std::string kWriteFailed =
    "\xD0\xB4\xB3\xF6\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC,"
    "\xC7\xEB\xD6\xD8\xCA\xD4.";
const std::string kWriteFailedTitle = "\xD0\xB4\xB3\xF6\xCA\xA7\xB0\xDC";
const std::string kNoPlace =
    "\xCE\xB4\xC4\xDC\xB9\xCC\xB6\xA8\xB5\xD8\xC7\xF8:config.vdf\xC0\xEF\xD5\xD2\xB2\xBB\xB5\xBD"
    "\xD0\xB4\xC8\xEB"
    "CM\xB7\xFE\xCE\xF1\xC6\xF7\xB5\xC4\xCE\xBB\xD6\xC3,\xCE\xC4\xBC\xFE\xCE\xB4\xB8\xC4\xB6\xAF.";
const std::string kUnsafeShape =
    "\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE\xB5\xC4\xB8\xF1\xCA\xBD\xB1\xBE\xB3\xCC\xD0\xF2\xB2\xBB"
    "\xC4\xDC\xB0\xB2\xC8\xAB\xB8\xC4\xD0\xB4,\xCE\xC4\xBC\xFE\xCE\xB4\xB8\xC4\xB6\xAF.";
const std::string kPinFailedTitle = "\xB9\xCC\xB6\xA8\xCA\xA7\xB0\xDC";

// The status line's texts.
const std::string kClosing = "\xD5\xFD\xD4\xDA\xB9\xD8\xB1\xD5 Steam\xA1\xAD";
const std::string kForcing =
    "Steam "
    "\xCE\xB4\xCF\xEC\xD3\xA6\xA3\xAC\xD5\xFD\xD4\xDA\xC7\xBF\xD6\xC6\xBD\xE1\xCA\xF8\xA1\xAD";
const std::string kWriting = "\xD5\xFD\xD4\xDA\xD0\xB4\xC8\xEB\xC5\xE4\xD6\xC3\xA1\xAD";
const std::string kStarting = "\xD5\xFD\xD4\xDA\xC6\xF4\xB6\xAF Steam\xA1\xAD";

Path P(const std::string& ascii) { return platform::AsciiPath(ascii); }
std::string S(const Path& path) { return platform::PathToUtf8(path); }

// How a running Steam answers.
enum class SteamAnswer {
    kNone,       // no Steam runs
    kExits,      // exits when asked
    kIgnores,    // ignores the request, ends when terminated
    kComesBack,  // a watchdog starts it again whatever happens
};

// The window and the system in one, logging each call as a line.
class Recorder : public steam::StartWorkflowHost,
                 public steam::SteamSystem,
                 public steam::Notifier {
  public:
    // What the world looks like.
    bool selected = true;
    std::optional<GbkText> host;  // the selected region's CM host
    std::string options = "-udp";
    SteamAnswer steam = SteamAnswer::kNone;
    bool requestStarts = true;
    std::string steamPath = "C:/Steam";
    std::string steamExe = "C:/Steam/steam.exe";
    std::vector<std::string> files;
    bool launchWorks = true;
    std::function<void(int waitNumber)> duringWait;  // runs inside each wait
    // How the rewrite of a file (by its name in the config folder) ends; rewritten
    // where not named.
    std::map<std::string, RewriteResult> rewriteResults;
    // Every message's title and style, in order (the log has its text).
    std::vector<std::pair<std::string, unsigned>> notices;
    // Whether the selected region went unanswered in the last latency round, and
    // the button each box is closed with (0: its first).
    bool unanswered = false;
    int answer = 0;
    // How often SteamPath and SteamExe were read, and whether both values are gone
    // from the registry once they have been read.
    int installReads = 0;
    bool registryEmptiesAfterRead = false;

    std::vector<std::string> log;

    std::optional<steam::Region> SelectedRegion() override {
        if (!selected) return std::nullopt;
        return steam::Region{"Hong Kong", "HK", host};
    }
    bool RegionWentUnanswered(const steam::Region& region) override {
        return unanswered && region.name == "Hong Kong";
    }
    GbkText LaunchOptions() override { return options; }
    void SaveLaunchOptions(const GbkText& text) override { log.push_back("save " + text); }
    void SetBusy(bool busy) override { log.push_back(busy ? "busy" : "idle"); }
    void ShowStatus(const GbkText& status) override { log.push_back("status " + status); }
    steam::Notifier& Notifier() override { return *this; }
    void EndProgram(int code) override { log.push_back("end " + std::to_string(code)); }

    int Show(const GbkText& text, const GbkText& title, unsigned style) override {
        log.push_back("show " + text);
        notices.emplace_back(title, style);
        return answer;
    }

    bool SteamRunning() override {
        log.push_back("running?");
        return running_;
    }
    bool RequestSteamShutdown(const Path& exe, const Path& folder) override {
        log.push_back("request " + S(exe) + " in " + S(folder));
        if (requestStarts && steam == SteamAnswer::kExits) ending_ = true;
        return requestStarts;
    }
    bool WaitForSteamToEnd(unsigned ms, unsigned quietMs) override {
        log.push_back("wait " + std::to_string(ms) +
                      (quietMs ? " quiet " + std::to_string(quietMs) : std::string()));
        if (duringWait) duringWait(++waits_);
        if (ending_) running_ = false;
        return !running_;
    }
    void TerminateSteam() override {
        log.push_back("terminate");
        if (steam != SteamAnswer::kComesBack) ending_ = true;
    }
    steam::SteamInstall ReadSteamInstall() override {
        ++installReads;
        steam::SteamInstall install{P(steamPath), P(steamExe)};
        if (registryEmptiesAfterRead) {
            steamPath.clear();
            steamExe.clear();
        }
        return install;
    }
    std::vector<Path> ListFiles(const Path& folder) override {
        log.push_back("list " + S(folder));
        std::vector<Path> names;
        for (const std::string& f : files) names.push_back(P(f));
        return names;
    }
    // "rewrite <file> <endpoints>[ <host>]" for a pin, "... unpin" for an unpin;
    // a pending copy's line ends with " (copy)".
    RewriteOutcome RewriteConfig(const Path& file, const ConfigChange& change,
                                 ConfigFileRole role) override {
        std::string line = "rewrite " + S(file) + " ";
        if (change.kind == ConfigChange::Kind::kUnpin) {
            line += "unpin";
        } else {
            line += change.endpoints + (change.hostText ? " " + *change.hostText : "");
        }
        if (role == ConfigFileRole::kPendingCopy) line += " (copy)";
        log.push_back(line);
        RewriteOutcome outcome;
        outcome.result = RewriteResult::kRewritten;
        const std::string name = S(file).substr(S(file).rfind('\\') + 1);
        if (const auto it = rewriteResults.find(name); it != rewriteResults.end()) {
            outcome.result = it->second;
        }
        return outcome;
    }
    bool Launch(const Path& program, const Path& folder, const Path& commandLine) override {
        log.push_back("launch " + S(program) + " in " + S(folder) + ": " + S(commandLine));
        return launchWorks;
    }

    // Called once the world is arranged.
    void Begin() { running_ = steam != SteamAnswer::kNone; }

  private:
    bool running_ = false;
    bool ending_ = false;
    int waits_ = 0;
};

struct Case {
    const char* name;
    std::function<void(Recorder&)> arrange;
    RunOutcome outcome;
    std::vector<std::string> log;
    steam::RunKind kind = steam::RunKind::kPin;
};

std::vector<std::string> Then(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The steps of a run up to the stop of Steam, with no Steam running; and from the
// rewrite of config.vdf alone to the end of the program.
const std::vector<std::string> kNoSteam = {"busy", "save -udp", "running?"};
const std::vector<std::string> kAsked = {"busy",
                                         "save -udp",
                                         "running?",
                                         "status " + kClosing,
                                         "request C:/Steam/steam.exe in C:/Steam",
                                         "wait 10000"};
const std::vector<std::string> kForced = {"status " + kForcing, "terminate",
                                          "wait 2000 quiet 1000"};
const std::vector<std::string> kRewriteAndLaunch = {
    "status " + kWriting,
    "list C:\\Steam\\config\\",
    "rewrite C:\\Steam\\config\\config.vdf HK",
    "status " + kStarting,
    "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp",
    "end 0"};
const std::vector<std::string> kStopped = {"status ", "idle"};

TEST(StartWorkflow, EachSituationRunsItsStepsInOrder) {
    const std::vector<Case> cases = {
        {"no row selected: only the message",
         [](Recorder& r) { r.selected = false; },
         RunOutcome::kNoRegion,
         {"show " + kNoRegion}},
        {"no Steam running: no request and no wait", [](Recorder&) {}, RunOutcome::kLaunched,
         Then(kNoSteam, kRewriteAndLaunch)},
        {"Steam exits when asked: rewritten only once it is gone",
         [](Recorder& r) { r.steam = SteamAnswer::kExits; }, RunOutcome::kLaunched,
         Then(kAsked, kRewriteAndLaunch)},
        {"Steam ignores the request: terminated after the bound",
         [](Recorder& r) { r.steam = SteamAnswer::kIgnores; }, RunOutcome::kLaunched,
         Then(Then(kAsked, kForced), kRewriteAndLaunch)},
        {"Steam comes back after the termination: options kept, nothing else",
         [](Recorder& r) { r.steam = SteamAnswer::kComesBack; }, RunOutcome::kSteamRunning,
         Then(Then(Then(kAsked, kForced), kStopped), {"show " + kStillRunning})},
        {"no SteamExe: no request, straight to the termination",
         [](Recorder& r) {
             r.steam = SteamAnswer::kExits;
             r.steamExe.clear();
             r.launchWorks = false;  // nothing to start either
         },
         RunOutcome::kLaunchFailed,
         Then(Then(Then({"busy", "save -udp", "running?", "status " + kClosing}, kForced),
                   {"status " + kWriting, "list C:\\Steam\\config\\",
                    "rewrite C:\\Steam\\config\\config.vdf HK", "status " + kStarting,
                    "launch  in C:/Steam: \"\" -udp"}),
              Then(kStopped, {"show " + kLaunchFailed}))},
        {"the request cannot be started: straight to the termination",
         [](Recorder& r) {
             r.steam = SteamAnswer::kExits;
             r.requestStarts = false;
         },
         RunOutcome::kLaunched,
         Then(Then({"busy", "save -udp", "running?", "status " + kClosing,
                    "request C:/Steam/steam.exe in C:/Steam"},
                   kForced),
              kRewriteAndLaunch)},
        {"no SteamPath: Steam stopped, nothing rewritten or started",
         [](Recorder& r) {
             r.steam = SteamAnswer::kExits;
             r.steamPath.clear();
         },
         RunOutcome::kNoSteamPath,
         Then({"busy", "save -udp", "running?", "status " + kClosing,
               "request C:/Steam/steam.exe in ", "wait 10000"},
              Then(kStopped, {"show " + kNoSteamPath}))},
        {"config.vdf first, then each pending copy in listing order; decoys left alone",
         [](Recorder& r) {
             r.files = {"config.vdf.async",    "CONFIG.VDF.ASYNC",   "loginusers.vdf", "config.vdf",
                        "config.vdf.async.12", "xconfig.vdf.asyncx", "config.vdf.asyn"};
         },
         RunOutcome::kLaunched,
         Then(kNoSteam,
              {"status " + kWriting, "list C:\\Steam\\config\\",
               "rewrite C:\\Steam\\config\\config.vdf HK",
               "rewrite C:\\Steam\\config\\config.vdf.async HK (copy)",
               "rewrite C:\\Steam\\config\\config.vdf.async.12 HK (copy)",
               "rewrite C:\\Steam\\config\\xconfig.vdf.asyncx HK (copy)", "status " + kStarting,
               "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp", "end 0"})},
        {"launch failing: its message, and the program stays",
         [](Recorder& r) { r.launchWorks = false; }, RunOutcome::kLaunchFailed,
         Then(
             Then(kNoSteam, {"status " + kWriting, "list C:\\Steam\\config\\",
                             "rewrite C:\\Steam\\config\\config.vdf HK", "status " + kStarting,
                             "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp"}),
             Then(kStopped, {"show " + kLaunchFailed}))},
        {"an edit during the wait for Steam is what Steam gets; the saved options stay",
         [](Recorder& r) {
             r.steam = SteamAnswer::kExits;
             r.duringWait = [&r](int) { r.options = "-tcp"; };
         },
         RunOutcome::kLaunched,
         Then(kAsked,
              {"status " + kWriting, "list C:\\Steam\\config\\",
               "rewrite C:\\Steam\\config\\config.vdf HK", "status " + kStarting,
               "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -tcp", "end 0"})},
        {"an unpin needs no row and takes every file's pin back",
         [](Recorder& r) {
             r.selected = false;
             r.files = {"config.vdf.async"};
         },
         RunOutcome::kLaunched,
         Then(kNoSteam,
              {"status " + kWriting, "list C:\\Steam\\config\\",
               "rewrite C:\\Steam\\config\\config.vdf unpin",
               "rewrite C:\\Steam\\config\\config.vdf.async unpin (copy)", "status " + kStarting,
               "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp", "end 0"}),
         steam::RunKind::kUnpin},
        {"the region's CM host goes with its endpoints",
         [](Recorder& r) { r.host = GbkText("cm2-hkg1.cm.steampowered.com:27017"); },
         RunOutcome::kLaunched,
         Then(kNoSteam,
              {"status " + kWriting, "list C:\\Steam\\config\\",
               "rewrite C:\\Steam\\config\\config.vdf HK cm2-hkg1.cm.steampowered.com:27017",
               "status " + kStarting,
               "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp", "end 0"})},
        {"SteamPath with backslashes and a trailing one",
         [](Recorder& r) {
             r.steamPath = "D:\\Games/Steam";
             r.files = {"config.vdf.async"};
         },
         RunOutcome::kLaunched,
         Then(
             kNoSteam,
             {"status " + kWriting, "list D:\\Games\\Steam\\config\\",
              "rewrite D:\\Games\\Steam\\config\\config.vdf HK",
              "rewrite D:\\Games\\Steam\\config\\config.vdf.async HK (copy)", "status " + kStarting,
              "launch C:/Steam/steam.exe in D:\\Games/Steam: \"C:/Steam/steam.exe\" -udp",
              "end 0"})},
    };
    for (const Case& c : cases) {
        Recorder r;
        c.arrange(r);
        r.Begin();
        EXPECT_EQ(steam::StartRunner().Run(r, r, c.kind), c.outcome) << c.name;
        EXPECT_EQ(r.log, c.log) << c.name;
    }
}

// A file the rewrite left as it was is said at once, while the run is still busy,
// and the run goes on with the other files and the launch: the pin may have
// changed elsewhere. A pending copy without a place for the pin says nothing.
TEST(StartWorkflow, ARewriteThatFailsIsSaidAndTheRunGoesOn) {
    const std::vector<std::string> head = {"busy",
                                           "save -udp",
                                           "running?",
                                           "status " + kWriting,
                                           "list C:\\Steam\\config\\",
                                           "rewrite C:\\Steam\\config\\config.vdf HK"};
    const std::string copy = "rewrite C:\\Steam\\config\\config.vdf.async HK (copy)";
    const std::vector<std::string> launch = {
        "status " + kStarting, "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp",
        "end 0"};
    const struct {
        const char* name;
        std::map<std::string, RewriteResult> results;
        std::vector<std::string> log;
        std::vector<std::pair<std::string, unsigned>> notices;
    } cases[] = {
        {"every file rewritten: no message", {}, Then(Then(head, {copy}), launch), {}},
        {"config.vdf not written",
         {{"config.vdf", RewriteResult::kWriteFailed}},
         Then(Then(head, {"show " + kWriteFailed, copy}), launch),
         {{kWriteFailedTitle, 64u}}},
        {"a pending copy not written",
         {{"config.vdf.async", RewriteResult::kWriteFailed}},
         Then(Then(head, {copy, "show " + kWriteFailed}), launch),
         {{kWriteFailedTitle, 64u}}},
        {"no place for the pin in config.vdf",
         {{"config.vdf", RewriteResult::kNoPlaceForPin}},
         Then(Then(head, {"show " + kNoPlace, copy}), launch),
         {{kPinFailedTitle, 48u}}},
        {"no place for the pin in a pending copy: nothing said",
         {{"config.vdf.async", RewriteResult::kNoPlaceForPin}},
         Then(Then(head, {copy}), launch),
         {}},
        {"a shape not rewritten, in either file",
         {{"config.vdf", RewriteResult::kUnsafeShape},
          {"config.vdf.async", RewriteResult::kUnsafeShape}},
         Then(Then(head, {"show " + kUnsafeShape, copy, "show " + kUnsafeShape}), launch),
         {{kPinFailedTitle, 48u}, {kPinFailedTitle, 48u}}},
        {"a file left alone: nothing said",
         {{"config.vdf.async", RewriteResult::kLeftAlone}},
         Then(Then(head, {copy}), launch),
         {}},
    };
    for (const auto& c : cases) {
        Recorder r;
        r.files = {"config.vdf.async"};
        r.rewriteResults = c.results;
        r.Begin();
        EXPECT_EQ(steam::StartRunner().Run(r, r), RunOutcome::kLaunched) << c.name;
        EXPECT_EQ(r.log, c.log) << c.name;
        EXPECT_EQ(r.notices, c.notices) << c.name;
    }
}

// A region whose servers all stayed silent in the last round, while others
// answered, is asked about before anything is touched: "否" (or Escape) leaves
// Steam running and writes nothing, not even the options; "是" runs as usual.
TEST(StartWorkflow, ASilentRegionIsPinnedOnlyWhenTheUserSaysSo) {
    const std::string question =
        "Hong Kong" +
        Gbk(" 的服务器在上一轮测速中都没有应答,固定后 Steam 可能无法登录.仍要固定到这个地区吗?");
    const std::pair<std::string, unsigned> asked{Gbk("服务器没有应答"), 32u | 4u | 0x100u};
    const struct {
        const char* name;
        bool unanswered;
        int answer;
        steam::RunKind kind;
        RunOutcome outcome;
        std::vector<std::string> log;
        std::vector<std::pair<std::string, unsigned>> notices;
    } cases[] = {
        {"否: nothing else happens",
         true,
         1,
         steam::RunKind::kPin,
         RunOutcome::kDeclined,
         {"show " + question},
         {asked}},
        {"是: the usual run",
         true,
         0,
         steam::RunKind::kPin,
         RunOutcome::kLaunched,
         Then({"show " + question}, Then(kAsked, kRewriteAndLaunch)),
         {asked}},
        {"a region that answered: no question",
         false,
         1,
         steam::RunKind::kPin,
         RunOutcome::kLaunched,
         Then(kAsked, kRewriteAndLaunch),
         {}},
        {"an unpin pins nothing: no question",
         true,
         1,
         steam::RunKind::kUnpin,
         RunOutcome::kLaunched,
         Then(kAsked,
              {"status " + kWriting, "list C:\\Steam\\config\\",
               "rewrite C:\\Steam\\config\\config.vdf unpin", "status " + kStarting,
               "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp", "end 0"}),
         {}},
    };
    for (const auto& c : cases) {
        Recorder r;
        r.steam = SteamAnswer::kExits;
        r.unanswered = c.unanswered;
        r.answer = c.answer;
        r.Begin();
        EXPECT_EQ(steam::StartRunner().Run(r, r, c.kind), c.outcome) << c.name;
        EXPECT_EQ(r.log, c.log) << c.name;
        EXPECT_EQ(r.notices, c.notices) << c.name;
    }
}

// SteamPath and SteamExe are read once per run: a registry emptied meanwhile (an
// uninstall, a Steam that rewrites its keys as it exits) changes no later step, and
// no step gets a config folder of "\config\" from an empty SteamPath.
TEST(StartWorkflow, SteamsFoldersAreReadOnceAndKeptForTheWholeRun) {
    const struct {
        const char* name;
        SteamAnswer steam;
        steam::RunKind kind;
        std::vector<std::string> log;
    } cases[] = {
        {"no Steam running", SteamAnswer::kNone, steam::RunKind::kPin,
         Then(kNoSteam, kRewriteAndLaunch)},
        {"Steam exits when asked", SteamAnswer::kExits, steam::RunKind::kPin,
         Then(kAsked, kRewriteAndLaunch)},
        {"Steam ended after the bound", SteamAnswer::kIgnores, steam::RunKind::kPin,
         Then(Then(kAsked, kForced), kRewriteAndLaunch)},
        {"an unpin", SteamAnswer::kExits, steam::RunKind::kUnpin,
         Then(kAsked,
              {"status " + kWriting, "list C:\\Steam\\config\\",
               "rewrite C:\\Steam\\config\\config.vdf unpin",
               "rewrite C:\\Steam\\config\\config.vdf.async unpin (copy)", "status " + kStarting,
               "launch C:/Steam/steam.exe in C:/Steam: \"C:/Steam/steam.exe\" -udp", "end 0"})},
    };
    for (const auto& c : cases) {
        Recorder r;
        r.steam = c.steam;
        r.registryEmptiesAfterRead = true;
        if (c.kind == steam::RunKind::kUnpin) r.files = {"config.vdf.async"};
        r.Begin();
        EXPECT_EQ(steam::StartRunner().Run(r, r, c.kind), RunOutcome::kLaunched) << c.name;
        EXPECT_EQ(r.log, c.log) << c.name;
        EXPECT_EQ(r.installReads, 1) << c.name;
    }
}

TEST(StartWorkflow, APressDuringARunIsIgnoredAndTheRunGoesOn) {
    steam::StartRunner runner;
    Recorder r;
    r.steam = SteamAnswer::kIgnores;
    std::vector<RunOutcome> nested;
    r.duringWait = [&](int) { nested.push_back(runner.Run(r, r)); };
    r.Begin();
    EXPECT_EQ(runner.Run(r, r), RunOutcome::kLaunched);
    EXPECT_EQ(nested, std::vector<RunOutcome>(2, RunOutcome::kIgnored));
    EXPECT_EQ(r.log, Then(Then(kAsked, kForced), kRewriteAndLaunch));

    // Once a run has ended, the next press runs again.
    Recorder next;
    next.selected = false;
    EXPECT_EQ(runner.Run(next, next), RunOutcome::kNoRegion);
}

// Each runner has its own run: one in progress leaves another runner (a second
// window's, say) free to run.
TEST(StartWorkflow, AnotherRunnersRunIsNotHeldUp) {
    steam::StartRunner first;
    steam::StartRunner second;
    Recorder r;
    r.steam = SteamAnswer::kExits;
    std::vector<RunOutcome> during;
    r.duringWait = [&](int) {
        Recorder other;
        other.selected = false;
        during.push_back(second.Run(other, other));
    };
    r.Begin();
    EXPECT_EQ(first.Run(r, r), RunOutcome::kLaunched);
    EXPECT_EQ(during, std::vector<RunOutcome>{RunOutcome::kNoRegion});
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
