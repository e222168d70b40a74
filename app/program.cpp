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
    auto& [mainWindow, backdropLabel, regionList, startButton, launchOptionsBox, statusLine,
           catalogue, settings, aboutMenu, latency, hostWindow] = p;
    static_cast<void>(hostWindow);
    return std::tie(mainWindow, backdropLabel, regionList, startButton, launchOptionsBox,
                    statusLine, catalogue, settings, aboutMenu, latency);
}

// How EndProgram ends one object: by its destructor, which writes nothing (neither
// document is bound to a file).
template <typename T>
void End(std::optional<T>& object) {
    object.reset();
}

// The main window object goes first, but its system window is not hidden or
// destroyed here: the end of the process removes it and its controls in one step.
// A shown top-level window is hidden before it is destroyed, and under Wine
// without a window manager that hide waits 2 s for the manager's reply.
void End(std::optional<ui::Window>& window) {
    if (window) window->LeaveToProcessEnd();
    window.reset();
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
        std::apply([](auto&... object) { (End(object), ...); }, InCreationOrder(*p));
        delete p;
    }
    ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace app
