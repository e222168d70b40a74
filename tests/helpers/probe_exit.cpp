// Starts a probe round that would run for a minute (a connection accepted and
// never greeted, and an outside address), then ends the process the way the
// program does, with ExitProcess. Exit code 3 means it got that far; the test
// that runs it measures how long the exit took.
#include <winsock2.h>

#include "helpers/probe_server.h"
#include "steam/win/cm_prober.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    probetest::WinsockUser winsock;
    probetest::TestServer neverAccepts({}, false);
    // Left undestroyed on purpose: the round is still running at the exit.
    auto* prober = new steam::CmProber([](const steam::ProbeOutcome&) {});
    if (prober->Start({neverAccepts.Endpoint(), {0x0AFFFF01, 27017}}, 60000) == 0) return 1;
    Sleep(300);
    ExitProcess(3);
}
