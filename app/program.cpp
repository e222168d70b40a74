// Lifetime of the program-wide objects.
#include "app/program.h"

#include <windows.h>

namespace app {
namespace {

// The objects live on the heap so that EndProgram decides when and in which
// order they go, not static destruction at exit.
ProgramObjects* objects = nullptr;

}  // namespace

void CreateProgramObjects() {
    if (!objects) objects = new ProgramObjects();
}

ProgramObjects& Program() { return *objects; }

void EndProgram(int exitCode) {
    if (objects) {
        // First created, first destroyed. Neither document is bound to a file, so
        // nothing is written here.
        ProgramObjects* p = objects;
        objects = nullptr;
        p->mainWindow.~Window();
        p->backdropLabel.~Label();
        p->regionList.~ListView();
        p->startButton.~Button();
        p->launchOptionsBox.~EditBox();
        p->catalogue.~IniDocument();
        p->settings.~IniDocument();
        p->aboutMenu.~Menu();
        p->latency.~LatencyColumn();
        ::operator delete(p);
    }
    ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace app
