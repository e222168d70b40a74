// Soak run of the latency column (scripts/soak-probe): starts the real Varnock.exe,
// greets every probe of its rounds from fake CMs on the built-in catalogue's
// addresses (loopback aliases in the test network of scripts/hermetic), and chooses
// 重新测速 from the list's popup menu again and again, as a user would: a right
// click on the list, Down and Return in the menu, all as window messages. After the
// first of these rounds and after the last it reads the program's handle count and
// private bytes from outside, and prints them (and the figures after the round the
// program starts by itself, before the menu was first used).
//   soak_probe.exe PATH\Varnock.exe [ROUNDS]     (default 200 rounds of 重新测速)
// Exit code 0: within the target (no handle and at most 64 KiB gained from the first
// to the last), 1: over it, 2: the run could not be done (what failed: stderr).
//
// Under Wine, GetProcessHandleCount always gives 0 and PrivateUsage is 0; the
// handles are then counted in the system's handle table, and the private bytes are
// PagefileUsage, the commit charge Windows also gives as PrivateUsage (Wine: the
// process's anonymous memory, resident and swapped).
#define FD_SETSIZE 256
#include <winsock2.h>
// After winsock2.h, which brings windows.h.
#include <commctrl.h>
#include <psapi.h>
#include <winternl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "steam/cm_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kTargetHandles = 0;
constexpr std::int64_t kTargetBytes = 64 * 1024;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "soak_probe: %s\n", what);
    std::fflush(stderr);
    std::exit(2);
}

template <typename Predicate>
bool WaitFor(Predicate done, unsigned ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > until) return false;
        Sleep(10);
    }
    return true;
}

// --- Fake CMs: every endpoint greets each connection at once, and closes it when
// the program does.
class Greeters {
  public:
    explicit Greeters(const std::vector<steam::CmEndpoint>& endpoints) {
        for (const steam::CmEndpoint& e : endpoints) {
            SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(e.address);
            a.sin_port = htons(e.port);
            const BOOL reuse = TRUE;
            setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
                       sizeof reuse);
            if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 64) != 0) {
                Fail("cannot listen on a catalogue address: run under scripts/hermetic");
            }
            listeners_.push_back(s);
        }
        for (std::uint32_t i = 0; i < 4; ++i) frame_.push_back(static_cast<char>(44 >> (8 * i)));
        frame_ += "VT01";
        frame_.append(44, '\x17');
        thread_ = std::thread([this] { Serve(); });
    }
    ~Greeters() {
        stop_ = true;
        thread_.join();
        for (SOCKET s : listeners_) closesocket(s);
        for (SOCKET s : connections_) closesocket(s);
    }
    std::uint64_t Greeted() const { return greeted_; }
    std::uint64_t Closed() const { return closed_; }

  private:
    void Serve() {
        while (!stop_) {
            fd_set readable;
            FD_ZERO(&readable);
            for (SOCKET s : listeners_) FD_SET(s, &readable);
            for (SOCKET s : connections_) FD_SET(s, &readable);
            timeval wait{0, 20 * 1000};
            if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
            for (SOCKET s : listeners_) {
                if (!FD_ISSET(s, &readable)) continue;
                SOCKET c = accept(s, nullptr, nullptr);
                if (c == INVALID_SOCKET) continue;
                send(c, frame_.data(), static_cast<int>(frame_.size()), 0);
                ++greeted_;
                if (connections_.size() + listeners_.size() < FD_SETSIZE) {
                    connections_.push_back(c);
                } else {
                    closesocket(c);
                    ++closed_;
                }
            }
            for (std::size_t i = 0; i < connections_.size();) {
                char buffer[256];
                if (FD_ISSET(connections_[i], &readable) &&
                    recv(connections_[i], buffer, sizeof buffer, 0) <= 0) {
                    closesocket(connections_[i]);
                    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
                    ++closed_;
                } else {
                    ++i;
                }
            }
        }
    }

    std::vector<SOCKET> listeners_;
    std::vector<SOCKET> connections_;  // the greeter's thread only
    std::string frame_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> greeted_{0};
    std::atomic<std::uint64_t> closed_{0};
    std::thread thread_;
};

// --- The program's window, seen from outside

struct FindMain {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindMainWindow(HWND hwnd, LPARAM lp) {
    auto* find = reinterpret_cast<FindMain*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    if (pid == find->pid && IsWindowVisible(hwnd) && lstrcmpW(title, L"Varnock") == 0 &&
        FindWindowExW(hwnd, nullptr, WC_LISTVIEWW, nullptr)) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindMenuWindow(HWND hwnd, LPARAM lp) {
    auto* find = reinterpret_cast<FindMain*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (pid == find->pid && IsWindowVisible(hwnd) && lstrcmpW(cls, L"#32768") == 0) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindTop(DWORD pid, WNDENUMPROC which) {
    FindMain find{pid, nullptr};
    EnumWindows(which, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// Reads the list's latency cells through one buffer lent in the program's process
// (taken once, so the reading costs the program nothing between the figures).
class LatencyCells {
  public:
    LatencyCells(HANDLE process, HWND list) : process_(process), list_(list) {
        remote_ = static_cast<char*>(
            VirtualAllocEx(process, nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!remote_) Fail("cannot lend the list a buffer");
    }
    ~LatencyCells() { VirtualFreeEx(process_, remote_, 0, MEM_RELEASE); }

    // True when every row shows a figure ("<n> ms"): all answered.
    bool AllMeasured() {
        const int rows = static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
        if (rows <= 0) return false;
        for (int row = 0; row < rows; ++row) {
            const std::wstring cell = Cell(row, 1);
            if (cell.size() < 3 || cell.find(L" ms") == std::wstring::npos) return false;
        }
        return true;
    }

  private:
    static constexpr int kChars = 64;
    static constexpr SIZE_T kSize = sizeof(LVITEMW) + kChars * sizeof(wchar_t);

    std::wstring Cell(int row, int column) {
        LVITEMW item{};
        item.iSubItem = column;
        item.cchTextMax = kChars;
        item.pszText = reinterpret_cast<wchar_t*>(remote_ + sizeof(LVITEMW));
        wchar_t text[kChars] = {};
        SIZE_T moved = 0;
        if (!WriteProcessMemory(process_, remote_, &item, sizeof item, &moved)) return L"";
        const LRESULT n = SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                       reinterpret_cast<LPARAM>(remote_));
        ReadProcessMemory(process_, remote_ + sizeof(LVITEMW), text, sizeof text, &moved);
        text[n >= 0 && n < kChars ? n : kChars - 1] = L'\0';
        return text;
    }

    HANDLE process_;
    HWND list_;
    char* remote_ = nullptr;
};

// --- The figures

struct Figures {
    std::int64_t handles = 0;
    std::int64_t privateBytes = 0;
};

const char* handleSource = "GetProcessHandleCount";
const char* bytesSource = "PrivateUsage";

std::int64_t HandlesInSystemTable(DWORD pid) {
    using Query = LONG(WINAPI*)(SYSTEM_INFORMATION_CLASS, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(SystemHandleInformation, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) break;
        if (status != static_cast<LONG>(0xC0000004) || buffer.size() > (256u << 20)) return -1;
        buffer.resize(buffer.size() * 2);
    }
    const auto* table = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
    std::int64_t count = 0;
    for (ULONG i = 0; i < table->Count; ++i) count += table->Handle[i].OwnerPid == pid;
    return count;
}

Figures Measure(HANDLE process, DWORD pid) {
    Figures f;
    DWORD handles = 0;
    if (GetProcessHandleCount(process, &handles) && handles > 0) {
        f.handles = handles;
    } else {
        handleSource = "the system handle table";
        f.handles = HandlesInSystemTable(pid);
    }
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                              sizeof memory)) {
        Fail("GetProcessMemoryInfo failed");
    }
    f.privateBytes = static_cast<std::int64_t>(memory.PrivateUsage);
    if (f.privateBytes == 0) {
        bytesSource = "PagefileUsage";
        f.privateBytes = static_cast<std::int64_t>(memory.PagefileUsage);
    }
    if (f.handles < 0 || f.privateBytes <= 0) Fail("no figures for the program's process");
    return f;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) Fail("usage: soak_probe.exe PATH\\Varnock.exe [ROUNDS]");
    const int rounds = argc > 2 ? _wtoi(argv[2]) : 200;
    if (rounds < 2) Fail("at least 2 rounds");

    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) Fail("no Winsock");
    const std::vector<steam::CmEndpoint> endpoints =
        steam::PlanEndpoints(steam::BuildProbePlan(steam::BuiltInRegions()));
    const std::uint64_t perRound = endpoints.size();
    Greeters greeters(endpoints);

    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION program{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &program)) {
        Fail("cannot start the program");
    }
    CloseHandle(program.hThread);
    const DWORD pid = program.dwProcessId;
    HWND main = nullptr;
    if (!WaitFor([&] { return (main = FindTop(pid, FindMainWindow)) != nullptr; }, 60000)) {
        TerminateProcess(program.hProcess, 1);
        Fail("the main window did not show");
    }
    HWND list = FindWindowExW(main, nullptr, WC_LISTVIEWW, nullptr);
    LatencyCells cells(program.hProcess, list);
    RECT client{};
    GetClientRect(list, &client);
    const LPARAM point = MAKELPARAM(40, client.bottom - 10);

    // A round is over when every probe was greeted and let go of, and every row
    // shows its figure; then its thread has a moment to end.
    auto waitRound = [&](int round) {
        const std::uint64_t all = perRound * static_cast<std::uint64_t>(round);
        if (!WaitFor([&] { return greeters.Greeted() >= all && greeters.Closed() >= all; },
                     20000) ||
            !WaitFor([&] { return cells.AllMeasured(); }, 20000)) {
            std::fprintf(stderr, "round %d: %llu greeted, %llu closed of %llu\n", round,
                         static_cast<unsigned long long>(greeters.Greeted()),
                         static_cast<unsigned long long>(greeters.Closed()),
                         static_cast<unsigned long long>(all));
            TerminateProcess(program.hProcess, 1);
            Fail("a round did not end");
        }
        Sleep(200);
    };

    auto print = [&](const std::string& when, const Figures& f) {
        std::printf("after %s: %lld handles, %lld private bytes\n", when.c_str(),
                    static_cast<long long>(f.handles), static_cast<long long>(f.privateBytes));
        std::fflush(stdout);
    };
    // The round the program starts by itself comes first; the soak counts the rounds
    // of 重新测速 after it. (The menu's first use opens a few things for good, such
    // as the registry keys of the system's settings it reads.)
    waitRound(1);
    print("the start-up round", Measure(program.hProcess, pid));
    const auto started = Clock::now();
    Figures first;
    for (int round = 1; round <= rounds; ++round) {
        PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, point);
        PostMessageW(list, WM_RBUTTONUP, 0, point);
        HWND menu = nullptr;
        if (!WaitFor([&] { return (menu = FindTop(pid, FindMenuWindow)) != nullptr; }, 10000)) {
            TerminateProcess(program.hProcess, 1);
            Fail("the popup menu did not open");
        }
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        waitRound(round + 1);
        if (round == 1) {
            first = Measure(program.hProcess, pid);
            print("round 1", first);
        } else if (round % 50 == 0 && round != rounds) {
            print("round " + std::to_string(round), Measure(program.hProcess, pid));
        }
    }
    const Figures last = Measure(program.hProcess, pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    PostMessageW(main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(program.hProcess, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(program.hProcess, 1);
    }
    CloseHandle(program.hProcess);

    const std::int64_t handles = last.handles - first.handles;
    const std::int64_t bytes = last.privateBytes - first.privateBytes;
    print("round " + std::to_string(rounds), last);
    std::printf("handles from %s, private bytes from %s; %d rounds of %llu probes in %.0f s\n",
                handleSource, bytesSource, rounds, static_cast<unsigned long long>(perRound),
                seconds);
    const bool within = handles <= kTargetHandles && bytes <= kTargetBytes;
    std::printf(
        "gained from round 1 to round %d: %lld handles, %lld bytes (target: %lld "
        "handles, at most %lld bytes): %s\n",
        rounds, static_cast<long long>(handles), static_cast<long long>(bytes),
        static_cast<long long>(kTargetHandles), static_cast<long long>(kTargetBytes),
        within ? "within" : "OVER");
    WSACleanup();
    return within ? 0 : 1;
}
