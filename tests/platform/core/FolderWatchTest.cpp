// A watched folder wakes the window that asked: one message per batch of
// changes, nothing for writers' dot-named temporary files, one last message
// when the folder goes, and nothing after Stop or for a closed window.
#include <filesystem>
#include <fstream>

#include "platform/window/FolderWatch.h"
#include "tests/platform/core/TempFolder.h"
#include "tests/platform/core/WindowTestKit.h"

using namespace testkit;
using platform::FolderWatch;

namespace {

// Message the watch posts to the window. Its wParam carries the id returned by Start, as checked
// below.
constexpr UINT kChanged = WM_USER + 40;

class FolderWatchTest : public WindowTest {
protected:
    // Reads the waiting changes and delivers what they posted.
    size_t Delivered(HWND w) {
        // Poll reads the pending changes and posts kChanged. Dispatching records the posts in the
        // log, which is counted and then cleared, so each call counts only its own batch.
        FolderWatch::Poll();
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        const size_t n = Of(w, kChanged).size();
        Log().clear();
        return n;
    }
    void Write(const std::string& name) { std::ofstream(folder.Path() + "/" + name) << "x"; }
    TempFolder folder;
};

TEST_F(FolderWatchTest, ChangesWakeTheWindowOncePerBatch) {
    HWND w = TopLevel();
    std::string error;
    const int id = FolderWatch::Start(w, kChanged, folder.Path(), &error);
    ASSERT_GT(id, 0) << error;
    // Starting the watch posts nothing by itself.
    EXPECT_EQ(Delivered(w), 0u);

    // Each step makes one change and gives the number of kChanged messages one Poll must deliver.
    // Fifty writes still give one. Dot-named files, and files inside a dot-named subfolder, give
    // none. Renaming a dot-named file to a plain name counts as one change.
    struct Step {
        const char* what;
        std::function<void(const std::string&)> change;
        size_t messages;
    } steps[] = {
        {"a new file", [this](const std::string&) { Write("a.zbundle"); }, 1},
        {"many files at once",
         [this](const std::string&) {
             for (int i = 0; i < 50; ++i)
                 Write("f" + std::to_string(i));
         },
         1},
        {"a temporary file", [this](const std::string&) { Write(".a.zbundle.tmp"); }, 0},
        {"the temporary file renamed to its name",
         [](const std::string& p) {
             std::filesystem::rename(p + "/.a.zbundle.tmp", p + "/b.zbundle");
         },
         1},
        {"a removed file", [](const std::string& p) { std::filesystem::remove(p + "/b.zbundle"); },
         1},
        {"a subfolder's file",
         [](const std::string& p) {
             std::filesystem::create_directory(p + "/.sub");
             std::ofstream(p + "/.sub/x") << "x";
         },
         0},
    };
    for (const auto& s : steps) {
        s.change(folder.Path());
        EXPECT_EQ(Delivered(w), s.messages) << s.what;
    }
    ASSERT_FALSE(Of(w, kChanged).size());
    // Here the posting is taken off the queue rather than dispatched, so its wParam can be
    // compared with the id.
    Write("c");
    FolderWatch::Poll();
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, w, kChanged, kChanged, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(id));

    // After Stop, IsRunning is false and a later write delivers nothing.
    FolderWatch::Stop(id);
    EXPECT_FALSE(FolderWatch::IsRunning(id));
    Write("d");
    EXPECT_EQ(Delivered(w), 0u);
}

TEST_F(FolderWatchTest, TheFolderGoingEndsTheWatchAndAClosedWindowHearsNothing) {
    HWND w = TopLevel();
    const std::string sub = folder.Path() + "/sync";
    std::filesystem::create_directory(sub);
    std::string error;
    const int id = FolderWatch::Start(w, kChanged, sub, &error);
    ASSERT_GT(id, 0) << error;
    // Removing the watched folder delivers one last message and ends the watch.
    std::filesystem::remove_all(sub);
    EXPECT_EQ(Delivered(w), 1u);
    EXPECT_FALSE(FolderWatch::IsRunning(id));

    // Start returns 0 for a missing folder and writes an error that contains the path.
    EXPECT_EQ(FolderWatch::Start(w, kChanged, sub, &error), 0);
    EXPECT_NE(error.find(sub), std::string::npos) << error;

    HWND gone = TopLevel(u"gone");
    const int other = FolderWatch::Start(gone, kChanged, folder.Path(), &error);
    ASSERT_GT(other, 0) << error;
    // Destroying the window ends its watch. A later write delivers nothing to the stale handle,
    // and IsRunning turns false.
    DestroyWindow(gone);
    Write("e");
    EXPECT_EQ(Delivered(gone), 0u);
    EXPECT_FALSE(FolderWatch::IsRunning(other));
}

}  // namespace
