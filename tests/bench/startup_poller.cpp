// Times start-up for scripts/bench-startup: from CreateProcess of a program to
// the moment its top-level window with the given title is visible, polled every
// 10 ms with FindWindowW/IsWindowVisible. Two programs are started alternately,
// pairs times, each run ended (TerminateProcess) before the next; every run is
// printed, then each program's median, the ratio of the medians and the median
// of the pairs' ratios.
//   startup_poller PAIRS EXE_A TITLE_A EXE_B TITLE_B
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPollMs = 10;
constexpr double kGiveUpMs = 30000;

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The visible top-level window of process pid titled title, if there is one.
bool WindowShown(DWORD pid, const wchar_t* title) {
    HWND hwnd = FindWindowW(nullptr, title);
    DWORD owner = 0;
    if (hwnd) GetWindowThreadProcessId(hwnd, &owner);
    return hwnd && owner == pid && IsWindowVisible(hwnd);
}

// One start of exe; gives the milliseconds to its visible window, or -1.
double TimeOneStart(const std::wstring& exe, const wchar_t* title) {
    std::wstring commandLine = L"\"" + exe + L"\"";
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION pi{};
    const double start = NowMs();
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &pi)) {
        std::fprintf(stderr, "cannot start %ls (error %lu)\n", exe.c_str(), GetLastError());
        return -1;
    }
    double elapsed = -1;
    for (;;) {
        const bool shown = WindowShown(pi.dwProcessId, title);
        const double now = NowMs();
        if (shown) {
            elapsed = now - start;
            break;
        }
        if (now - start > kGiveUpMs || WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "%ls showed no window\n", exe.c_str());
            break;
        }
        Sleep(kPollMs);
    }
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return elapsed;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: startup_poller PAIRS EXE_A TITLE_A EXE_B TITLE_B\n");
        return 2;
    }
    const int pairs = _wtoi(argv[1]);
    std::vector<double> a, b;
    for (int i = 0; i < pairs; ++i) {
        const double ta = TimeOneStart(argv[2], argv[3]);
        Sleep(200);
        const double tb = TimeOneStart(argv[4], argv[5]);
        Sleep(200);
        if (ta < 0 || tb < 0) return 1;
        a.push_back(ta);
        b.push_back(tb);
        std::printf("pair %2d: %ls %4.0f ms, %ls %4.0f ms\n", i + 1, argv[3], ta, argv[5], tb);
        std::fflush(stdout);
    }
    // The pair ratios' median as well: it cancels load that drifts over the run.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size(); ++i) ratios.push_back(a[i] / b[i]);
    const double ma = Median(a), mb = Median(b);
    std::printf("median of %d: %ls %.0f ms, %ls %.0f ms, ratio %.2fx (median pair ratio %.2fx)\n",
                pairs, argv[3], ma, argv[5], mb, ma / mb, Median(ratios));
    return 0;
}
