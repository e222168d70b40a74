// Lifetime of the program-wide objects.
#include "app/program.h"

#include <tuple>

namespace app {
namespace {

// The objects live on the heap so that EndProgram decides when and in which
// order they go, not static destruction at exit.
ProgramObjects* objects = nullptr;

// Every object in creation order: the one list that creation and EndProgram
// walk. The structured binding must name each data member of ProgramObjects, so
// adding a member breaks the build here until it is placed in the list (the
// host window handle is a plain value and the only one left out).
auto InCreationOrder(ProgramObjects& p) {
    auto& [mainWindow, backdropLabel, regionList, startButton, launchOptionsBox, catalogue,
           settings, aboutMenu, latency, hostWindow] = p;
    static_cast<void>(hostWindow);
    return std::tie(mainWindow, backdropLabel, regionList, startButton, launchOptionsBox, catalogue,
                    settings, aboutMenu, latency);
}

}  // namespace

void CreateProgramObjects() {
    if (objects) return;
    objects = new ProgramObjects();
    std::apply([](auto&... object) { (object.emplace(), ...); }, InCreationOrder(*objects));
}

ProgramObjects& Program() { return *objects; }

void EndProgram(int exitCode) {
    if (ProgramObjects* p = objects) {
        objects = nullptr;
        // A comma fold runs left to right: first created, first ended.
        // Neither document is bound to a file, so nothing is written here.
        std::apply([](auto&... object) { (object.reset(), ...); }, InCreationOrder(*p));
        delete p;
    }
    ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace app
