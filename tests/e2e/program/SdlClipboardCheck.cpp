// The desktop clipboard with the SDL2 backend (run under Xvfb), read the
// way another program reads it: through xclip, and SDL's root-window
// property SDL_CUTBUFFER through a connection of our own. The real program
// runs; a timer drives it with keys and taps:
//   - a value copied from a card is on the desktop clipboard, still there
//     27 s later and gone soon after 30 s;
//   - copied again, it stays while another program is in front, and is
//     gone at the lock when the user comes back;
//   - an editor's Copy puts it there too; what another program copies
//     after it is kept through the lock (the program's own text is gone
//     from the root window all the same);
//   - copied once more and locked, a second copy's "Destroy" ends the
//     program at once (it used to spin over the wiped card), and before
//     the process ends the desktop holds the value no longer;
//   - a masked secret's Copy puts the value itself there, never drawn on
//     the screen, and a one-time code field's Copy its current code.
// At the start it also checks that the process allows no core dump.
// Exit 0 when every step held; otherwise the failing step is on standard
// error and the exit code is 3.
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "otp/TotpCode.h"
#include "platform/backend/KeyTable.h"
#include "platform/backend/PlatformMain.h"
#include "platform/gfx/Bitmap.h"
#include "platform/system/Clock.h"
#include "platform/system/DevicePaths.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "shell/ZaforaMain.h"

extern char** environ;

namespace {

const std::string kValue = "Gym locker";  // the first sample card's first value
const std::string kOther = "copied by another program";
std::string g_work;  // a folder for xclip's input and output

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& in, const std::string& out,
            char** env = environ) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), env) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What another client sees: the CLIPBOARD selection through xclip, read
// without blocking the program that has to answer it.
struct DesktopRead {
    pid_t pid = -1;
    bool done = false;
    bool has = false;
    std::string text;

    void Reset() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        *this = DesktopRead();
    }
    // True once the read has finished.
    bool Poll() {
        if (done)
            return true;
        const std::string out = g_work + "/clipboard.out";
        if (pid < 0) {
            pid = Spawn({"xclip", "-o", "-selection", "clipboard"}, "", out);
            return false;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid)
            return false;
        pid = -1;
        done = true;
        has = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        text = has ? ReadAll(out) : std::string();
        return true;
    }
};

Display* g_display = nullptr;

// SDL's copy of the text on the root window, if there is one.
std::optional<std::string> CutBuffer() {
    const Atom cut = XInternAtom(g_display, "SDL_CUTBUFFER", True);
    if (cut == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> value;
    if (XGetWindowProperty(g_display, DefaultRootWindow(g_display), cut, 0, LONG_MAX / 4, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type != None)
            value = std::string(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return value;
}

struct Step {
    std::string name;
    std::function<bool()> ready;  // polled until true (null: at once)
    std::function<void()> act;    // then run once (null: nothing)
    double timeout = 10;
};

std::vector<Step> g_steps;
size_t g_next = 0;
double g_stepStart = 0;
DesktopRead g_read;
pid_t g_otherProgram = -1;
pid_t g_destroyer = -1;
int g_tapX = 0, g_tapY = 0;
double g_copiedAt = 0;

void Fail(const std::string& why) {
    std::fprintf(stderr, "step %zu (%s): %s\n", g_next + 1, g_steps[g_next].name.c_str(),
                 why.c_str());
    g_read.Reset();
    if (g_otherProgram > 0)
        kill(g_otherProgram, SIGTERM);
    std::fflush(stderr);
    _exit(3);
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (g_next >= g_steps.size())
        return;
    const Step& step = g_steps[g_next];
    if (step.ready && !step.ready()) {
        if (Now() - g_stepStart > step.timeout)
            Fail("not within " + std::to_string(static_cast<int>(step.timeout)) + " s");
        return;
    }
    // Move on first: an action may run a modal screen, inside which later
    // ticks go on with the next steps.
    ++g_next;
    g_stepStart = Now();
    g_read.Reset();
    if (step.act)
        step.act();
}

void Add(const std::string& name, std::function<bool()> ready, std::function<void()> act,
         double timeout = 10) {
    g_steps.push_back({name, std::move(ready), std::move(act), timeout});
}

void Press(const std::string& name) {
    UINT vk = 0;
    char16_t c = 0;
    if (!platform::KeyFromName(platform::FromUtf8(name), &vk, &c))
        Fail("unknown key " + name);
    platform::WindowManager::Instance().InjectKey(vk, true, c);
    platform::WindowManager::Instance().InjectKey(vk, false, 0);
}

void Key(const std::string& name) {
    Add("key " + name, nullptr, [name] { Press(name); });
}

void Type(const std::string& text) {
    Add("type " + text, nullptr, [text] {
        for (char c : text)
            Press(std::string(1, c));
    });
}

const platform::TextMark* Find(const std::string& text) {
    const platform::Bitmap* screen = platform::WindowManager::Instance().Compose();
    if (!screen)
        return nullptr;
    const std::u16string wanted = platform::FromUtf8(text);
    for (const auto& m : screen->TextMarks())
        if (m.text.find(wanted) != std::u16string::npos)
            return &m;
    return nullptr;
}

void Expect(const std::string& text, double timeout = 15) {
    Add(
        "expect " + text, [text] { return Find(text) != nullptr; }, nullptr, timeout);
}

void TapText(const std::string& text) {
    Add(
        "tap-text " + text,
        [text] {
            const platform::TextMark* m = Find(text);
            if (m) {
                g_tapX = (m->rect.left + m->rect.right) / 2;
                g_tapY = (m->rect.top + m->rect.bottom) / 2;
            }
            return m != nullptr;
        },
        [] { platform::WindowManager::Instance().InjectStylus(WM_LBUTTONDOWN, g_tapX, g_tapY); });
    Add("release " + text, nullptr,
        [] { platform::WindowManager::Instance().InjectStylus(WM_LBUTTONUP, g_tapX, g_tapY); });
}

void Sleep(double seconds) {
    Add(
        "sleep " + std::to_string(seconds), [seconds] { return Now() - g_stepStart >= seconds; },
        nullptr, seconds + 5);
}

bool Holds(const std::string& text) {
    if (!g_read.Poll())
        return false;
    if (g_read.has && g_read.text == text)
        return true;
    g_read.Reset();  // read again on the next tick
    return false;
}

// Nobody offers the value any more, and SDL's root-window copy is gone too.
bool Gone() {
    if (!g_read.Poll())
        return false;
    const auto cut = CutBuffer();
    if ((!g_read.has || g_read.text != kValue) && (!cut || *cut != kValue))
        return true;
    g_read.Reset();
    return false;
}

void DesktopHolds(const std::string& text, double timeout = 5) {
    Add(
        "the desktop clipboard holds " + text, [text] { return Holds(text); }, nullptr, timeout);
}

void DesktopLostTheValue(double timeout = 5) {
    Add("the desktop clipboard lost the value", Gone, nullptr, timeout);
}

void CopyFromTheCardView() {
    Key("right-soft");
    TapText("Copy");
    Add("copied", nullptr, [] { g_copiedAt = Now(); });
}

// The combination lock's PIN (masked), then a one-time code field added
// after the first row; the selection back on the first row at the end.
const std::string kPin = "2468";
const std::string kSeed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

// The seed's code now or a second ago (a copy may straddle a period's end).
bool HoldsCurrentCode() {
    otp::TotpSeed seed;
    if (otp::TotpSeed::Parse(platform::FromUtf8(kSeed), seed) != otp::SeedProblem::kNone)
        Fail("the test's seed does not parse");
    const int64_t now = platform::DeviceUtcMillis() / 1000;
    if (!g_read.Poll())
        return false;
    for (int64_t at : {now, now - 1})
        if (g_read.has && g_read.text == std::string(otp::ComputeTotp(seed, at).Text()))
            return true;
    g_read.Reset();
    return false;
}

void CopyHiddenValueAndCode() {
    Key("down");
    Key("down");
    Expect("Code");
    Add(
        "the PIN is masked", [] { return Find(kPin) == nullptr; }, nullptr, 3);
    CopyFromTheCardView();
    DesktopHolds(kPin);
    Key("up");
    Key("up");
    Key("right-soft");
    TapText("Add Field");
    TapText("One-time code");
    Key("enter");
    Type(kSeed);
    Key("enter");
    Expect(" s");
    CopyFromTheCardView();
    Add("the desktop clipboard holds the code", HoldsCurrentCode, nullptr, 5);
    Key("up");
}

void Unlock() {
    Type("pw");
    Key("enter");
    Expect("Gym locker", 30);
}

void BuildSteps() {
    Add(
        "no core dump", [] { return true; },
        [] {
            rlimit core{};
            getrlimit(RLIMIT_CORE, &core);
            if (core.rlim_cur != 0 || core.rlim_max != 0 || prctl(PR_GET_DUMPABLE) != 0)
                Fail("the process may dump core");
        });
    Expect("Interface language", 30);
    Key("left-soft");
    Expect("Enter the password again");
    Type("pw");
    Key("down");
    Type("pw");
    Key("left-soft");
    Expect("Folders", 30);
    TapText("Samples");
    Expect("Gym locker");
    Key("enter");
    Expect("Lock");
    CopyHiddenValueAndCode();

    // 30 seconds.
    CopyFromTheCardView();
    DesktopHolds(kValue);
    Add(
        "27 s after the copy", [] { return Now() - g_copiedAt >= 27; }, nullptr, 40);
    DesktopHolds(kValue, 2);
    DesktopLostTheValue(9);

    // The lock.
    CopyFromTheCardView();
    DesktopHolds(kValue);
    Add("another program comes to the front", nullptr,
        [] { platform::WindowManager::Instance().ForeignWindowTakesForeground(); });
    Sleep(2);
    DesktopHolds(kValue);
    Add("back to the program", nullptr,
        [] { platform::WindowManager::Instance().ForeignWindowLeaves(); });
    Expect("Enter the password");
    DesktopLostTheValue(3);
    Unlock();

    // An editor's copy, then another program's copy, which the lock keeps.
    Key("enter");
    Key("ctrl-a");
    Key("ctrl-c");
    DesktopHolds(kValue);
    Add("another program copies", nullptr, [] {
        const std::string in = g_work + "/other.txt";
        std::ofstream(in) << kOther;
        g_otherProgram = Spawn({"xclip", "-i", "-quiet", "-selection", "clipboard"}, in, "");
    });
    DesktopHolds(kOther);
    Add("another program comes to the front", nullptr,
        [] { platform::WindowManager::Instance().ForeignWindowTakesForeground(); });
    Add("back to the program", nullptr,
        [] { platform::WindowManager::Instance().ForeignWindowLeaves(); });
    Expect("Enter the password");
    Sleep(1);
    DesktopHolds(kOther, 3);
    Add(
        "the program's own text left the root window",
        [] {
            const auto cut = CutBuffer();
            return !cut || *cut != kValue;
        },
        nullptr, 3);
    Unlock();
    Add("the other program ends", nullptr, [] {
        kill(g_otherProgram, SIGTERM);
        waitpid(g_otherProgram, nullptr, 0);
        g_otherProgram = -1;
    });

    // The end: copied once more, the safe locked over the card, then
    // "Destroy" from a second copy while the password screen waits.
    Key("ctrl-a");
    Key("ctrl-c");
    DesktopHolds(kValue);
    Add("another program comes to the front", nullptr,
        [] { platform::WindowManager::Instance().ForeignWindowTakesForeground(); });
    Add("back to the program", nullptr,
        [] { platform::WindowManager::Instance().ForeignWindowLeaves(); });
    Expect("Enter the password");
    Add("a second copy says Destroy", nullptr, [] {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("ZAFORA_BACKEND=", 0) != 0)
                env.push_back(*e);
        env.push_back("ZAFORA_BACKEND=headless");
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        g_destroyer = Spawn({ZAFORA_PROGRAM, "Destroy"}, "", "", envp.data());
        if (g_destroyer < 0)
            Fail("cannot start " ZAFORA_PROGRAM);
    });
    Add(
        "the program ends", [] { return false; }, nullptr, 30);
}

int Harness(HINSTANCE instance, LPCTSTR commandLine) {
    SetTimer(nullptr, 0, 100, Tick);
    g_stepStart = Now();
    const int code = ZaforaMain(instance, commandLine);
    if (code != 0) {
        std::fprintf(stderr, "the program ended with %d\n", code);
        return 10 + code;
    }
    if (g_next + 1 != g_steps.size()) {
        std::fprintf(stderr, "the program ended early, at step %zu (%s)\n", g_next + 1,
                     g_next < g_steps.size() ? g_steps[g_next].name.c_str() : "-");
        return 3;
    }
    // The program has ended but the process has not: the desktop must no
    // longer offer the value. The process still answers xclip meanwhile.
    g_read.Reset();
    const double start = Now();
    bool gone = false;
    while (Now() - start < 10) {
        SDL_PumpEvents();
        if (g_read.Poll()) {
            const auto cut = CutBuffer();
            gone = (!g_read.has || g_read.text != kValue) && (!cut || *cut != kValue);
            break;
        }
        usleep(20000);
    }
    g_read.Reset();
    int status = 0;
    if (g_destroyer > 0)
        waitpid(g_destroyer, &status, 0);
    if (!gone) {
        std::fprintf(stderr, "at the end the desktop clipboard still holds the value\n");
        return 3;
    }
    return 0;
}

// SDL loads and unloads the X11 extension libraries and, through Mesa, the
// software rasteriser itself; kept loaded, their own allocations can be
// named in leak suppressions (an unloaded library's cannot).
void KeepLibrariesLoaded() {
    for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6",
                            "libXfixes.so.3", "libXrandr.so.2", "libXss.so.1"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    // Mesa's drivers lie in dri/ below the multiarch library folder.
    Dl_info libc{};
    if (dladdr(reinterpret_cast<void*>(&std::fflush), &libc) && libc.dli_fname) {
        std::string folder = libc.dli_fname;
        folder = folder.substr(0, folder.rfind('/'));
        const std::string multiarch = folder.substr(folder.rfind('/'));
        for (const std::string& base : {std::string("/usr/lib"), std::string("/lib")})
            if (dlopen((base + multiarch + "/dri/swrast_dri.so").c_str(),
                       RTLD_LAZY | RTLD_NODELETE))
                break;
    }
}

}  // namespace

int main(int, char** argv) {
    char work[] = "/tmp/zafora-sdl-clipboard-XXXXXX";
    if (!mkdtemp(work))
        return 2;
    g_work = work;
    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    KeepLibrariesLoaded();
    BuildSteps();
    platform::ProgramInfo info;
    info.installKey = u"SOFTWARE\\Apps\\Quorvane Software Zafora";
    char* args[] = {argv[0], nullptr};
    const int code = platform::RunPlatformMain(1, args, Harness, info);
    XCloseDisplay(g_display);
    std::remove((g_work + "/clipboard.out").c_str());
    std::remove((g_work + "/other.txt").c_str());
    rmdir(work);
    if (code == 0)
        std::fprintf(stderr, "every step held\n");
    return code;
}
