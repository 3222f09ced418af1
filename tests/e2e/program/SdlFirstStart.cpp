// The first start in the SDL2 backend (run under Xvfb): the real program's
// lifecycle with keys fed in by a timer instead of a script, then a
// screenshot read back from the desktop window. Exit 0 when the folder
// list was reached and the screenshot is not blank; 2 when the screenshot
// is blank or missing; 3 when the steps did not reach the folder list.
#include <cstdio>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "platform/backend/Backend.h"
#include "platform/backend/KeyTable.h"
#include "platform/backend/PlatformMain.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "shell/ZaforaMain.h"

namespace {

std::string g_shot;
int g_result = 3;
size_t g_step = 0;
const std::vector<std::u16string> kSteps = {u"left-soft", u"=secret",   u"down",
                                            u"=secret",   u"left-soft", u"shot"};

void Press(const std::u16string& name) {
    UINT vk = 0;
    char16_t c = 0;
    if (!platform::KeyFromName(name, &vk, &c))
        return;
    platform::WindowManager::Instance().InjectKey(vk, true, c);
    platform::WindowManager::Instance().InjectKey(vk, false, 0);
}

bool NonBlank(const std::string& path) {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    if (!testkit::ReadPng(path, &w, &h, &rgb) || rgb.size() < 6)
        return false;
    for (size_t i = 3; i < rgb.size(); ++i)
        if (rgb[i] != rgb[i % 3])
            return true;
    return false;
}

void Step(HWND, UINT, UINT_PTR id, DWORD) {
    if (g_step >= kSteps.size()) {
        KillTimer(nullptr, id);
        return;
    }
    const std::u16string step = kSteps[g_step++];
    if (step == u"shot") {
        KillTimer(nullptr, id);
        HWND main = FindWindow(u"Zafora", nullptr);
        std::string error;
        const bool shot = platform::CurrentBackend()->Screenshot(g_shot, &error);
        g_result = !main ? 3 : shot && NonBlank(g_shot) ? 0 : 2;
        if (main)
            PostMessage(main, WM_CLOSE, 0, 0);
        return;
    }
    if (step[0] == u'=') {
        for (size_t i = 1; i < step.size(); ++i)
            Press(std::u16string(1, step[i]));
        return;
    }
    Press(step);
}

int Harness(HINSTANCE instance, LPCTSTR commandLine) {
    SetTimer(nullptr, 0, 700, Step);
    const int code = ZaforaMain(instance, commandLine);
    std::fprintf(stderr, "program ended with %d\n", code);
    return code == 0 ? g_result : 10 + code;
}

}  // namespace

int main(int argc, char** argv) {
    g_shot = argc > 1 ? argv[1] : "sdl-first-start.png";
    platform::ProgramInfo info;
    info.installKey = u"SOFTWARE\\Apps\\Quorvane Software Zafora";
    char* args[] = {argv[0], nullptr};
    return platform::RunPlatformMain(1, args, Harness, info);
}
