// The Win32 side of the start run.
#include "steam/win/win_steam_system.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "steam/win/steam_services.h"

namespace steam {
namespace {

using winhandle::KernelHandle;

constexpr char kSteamProcess[] = "steam.exe";
constexpr wchar_t kShutdownArgument[] = L" -shutdown";

// One wait can watch this many processes beside the message queue.
constexpr std::size_t kMaxWaitedProcesses = MAXIMUM_WAIT_OBJECTS - 1;
// How often a Steam process that cannot be waited on is looked for again.
constexpr DWORD kPollMs = 50;

bool Ended(const KernelHandle& process) {
    return WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

}  // namespace

WinSteamSystem::WinSteamSystem(std::function<void(unsigned)> wait,
                               std::function<void()> dispatchPending)
    : rewriter_(std::move(wait)), dispatchPending_(std::move(dispatchPending)) {}

bool WinSteamSystem::SteamRunning() { return !FindProcessIds(kSteamProcess).empty(); }

bool WinSteamSystem::RequestSteamShutdown(const Path& steamExe, const Path& workingFolder) {
    const Path commandLine = L"\"" + steamExe + L"\"" + kShutdownArgument;
    KernelHandle process;
    if (steam::Launch(steamExe, workingFolder, commandLine, &process) == 0) return false;
    request_ = std::move(process);
    return true;
}

bool WinSteamSystem::WaitForSteamToEnd(unsigned ms, unsigned quietMs) {
    const ULONGLONG deadline = GetTickCount64() + ms;
    ULONGLONG quietSince = 0;  // when none was last found running; 0 while some run
    // Each Steam process is opened once, at the first pass that finds it, and kept
    // until it has ended: while its handle is open, its id cannot name another
    // process.
    std::map<std::uint32_t, KernelHandle> processes;
    for (;;) {
        if (request_ && Ended(request_)) request_.Reset();
        for (auto it = processes.begin(); it != processes.end();) {
            it = Ended(it->second) ? processes.erase(it) : std::next(it);
        }
        // Looked for afresh after every end: a Steam that ends may have started
        // another, and the request's process may have become a client.
        bool unopened = false;  // one this user may not wait on (an elevated Steam)
        for (const std::uint32_t pid : FindProcessIds(kSteamProcess)) {
            if (processes.count(pid) != 0) continue;
            KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
            if (process) {
                processes.emplace(pid, std::move(process));
            } else if (GetLastError() != ERROR_INVALID_PARAMETER) {  // not gone meanwhile
                unopened = true;
            }
        }
        std::vector<HANDLE> waited;
        for (const auto& entry : processes) {
            if (waited.size() < kMaxWaitedProcesses) waited.push_back(entry.second.Get());
        }
        if (request_ && waited.size() < kMaxWaitedProcesses) waited.push_back(request_.Get());

        const ULONGLONG now = GetTickCount64();
        DWORD left;
        if (waited.empty() && !unopened) {
            if (quietSince == 0) quietSince = now;
            if (now - quietSince >= quietMs) return true;
            // Nothing to wait on: look again shortly for one that appears.
            left = static_cast<DWORD>(std::min<ULONGLONG>(quietSince + quietMs - now, kPollMs));
        } else {
            quietSince = 0;
            if (now >= deadline) return false;
            left = static_cast<DWORD>(deadline - now);
            // What cannot be waited on, or does not fit one wait, is looked at again soon.
            if (unopened || processes.size() > waited.size()) {
                left = std::min<DWORD>(left, kPollMs);
            }
        }
        const DWORD woke =
            MsgWaitForMultipleObjectsEx(static_cast<DWORD>(waited.size()), waited.data(), left,
                                        QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0 + waited.size()) {
            if (dispatchPending_) dispatchPending_();
        } else if (woke == WAIT_FAILED) {
            Sleep(kPollMs);  // not expected with handles we own; keeps this from spinning
        }
    }
}

void WinSteamSystem::TerminateSteam() {
    TerminateAll(kSteamProcess);
    if (request_ && !Ended(request_)) TerminateProcess(request_.Get(), 0);
}

SteamInstall WinSteamSystem::ReadSteamInstall() {
    return {steam::ReadSteamPath(), steam::ReadSteamExe()};
}

std::vector<Path> WinSteamSystem::ListFiles(const Path& folder) { return steam::ListFiles(folder); }

RewriteOutcome WinSteamSystem::RewriteConfig(const Path& file, const ConfigChange& change,
                                             ConfigFileRole role) {
    return rewriter_.Rewrite(file, change, role);
}

bool WinSteamSystem::Launch(const Path& program, const Path& workingFolder,
                            const Path& commandLine) {
    return steam::Launch(program, workingFolder, commandLine) != 0;
}

}  // namespace steam
