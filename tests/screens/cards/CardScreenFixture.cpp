#include "tests/screens/cards/CardScreenFixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/window/WindowApi.h"
#include "resources/ProgramResources.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/shared/SharedObjects.h"

namespace {
constexpr const char16_t* kPassword = u"pw";

// The seeded safe's files, made once per run: the password's key stretch
// is the slow part, so later tests start from a copy.
std::string& SeededCopy() {
    static std::string folder;
    return folder;
}

void CopySafeFiles(const std::string& from, const std::string& to) {
    for (const auto& entry : std::filesystem::directory_iterator(from))
        if (entry.path().filename().string().rfind("Safe.", 0) == 0)
            std::filesystem::copy_file(entry.path(), to + "/" + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

CardScreenTest::CardScreenTest() {
    RegisterZaforaResources();
    if (SeededCopy().empty()) {
        safe = std::make_unique<SafeDatabase>();
        EXPECT_TRUE(safe->Create(u"\\Safe"));
        EXPECT_TRUE(safe->SetPassword(kPassword));
        EXPECT_TRUE(safe->SeedSamples(SafeDatabase::kSampleRecords));
        safe.reset();
        char pattern[] = "/tmp/zafora-cards-seed-XXXXXX";
        if (mkdtemp(pattern)) {
            SeededCopy() = pattern;
            CopySafeFiles(folder, SeededCopy());
            std::atexit([] { std::filesystem::remove_all(SeededCopy()); });
        }
    } else {
        CopySafeFiles(SeededCopy(), folder);
    }
    Reopen();
}

CardScreenTest::~CardScreenTest() {
    cards::ResetCardScreenContext();
    folders.reset();
    templates.reset();
    safe.reset();
}

void CardScreenTest::Reopen() {
    cards::ResetCardScreenContext();
    folders.reset();
    templates.reset();
    safe.reset();
    safe = std::make_unique<SafeDatabase>();
    ASSERT_TRUE(safe->Open(u"\\Safe"));
    ASSERT_TRUE(safe->CheckPassword(kPassword));
    folders = std::make_unique<FolderList>();
    ASSERT_TRUE(safe->LoadFolders(*folders));
    folders->Sort();
    templates = std::make_unique<TemplateList>();
    ASSERT_TRUE(safe->LoadTemplates(SafeDatabase::kTemplateRecords, templates.get()));
    cards::CardScreenContext context;
    context.folders = folders.get();
    context.templates = templates.get();
    cards::SetCardScreenContext(context);
}

Folder* CardScreenTest::FolderNamed(const std::u16string& name) {
    for (size_t i = 0; i < folders->Count(); ++i)
        if (folders->At(i)->Name() == name)
            return folders->At(i);
    return nullptr;
}

HWND CardScreenTest::TopScreen() {
    HWND active = GetActiveWindow();
    if (active && active != parent)
        return active;
    // Focus sits in a child of the screen when activation was not handed back.
    for (HWND w = GetFocus(); w; w = GetParent(w))
        if (!GetParent(w) || GetParent(w) == parent)
            return w;
    return active;
}

void CardScreenTest::LaterCommand(int id) {
    Later([this, id] {
        HWND top = TopScreen();
        PostMessage(top, WM_COMMAND, id, 0);
    });
}

void CardScreenTest::LaterKey(UINT vk, char16_t ch) {
    Later([this, vk, ch] {
        Wm().InjectKey(vk, true, ch);
        Wm().InjectKey(vk, false, 0);
    });
}

void CardScreenTest::LaterType(const std::u16string& text) {
    Later([this, text] {
        for (char16_t c : text) {
            const UINT vk = (c >= u'a' && c <= u'z') ? c - u'a' + 'A' : c;
            Wm().InjectKey(vk, true, c);
            Wm().InjectKey(vk, false, 0);
        }
    });
}

void CardScreenTest::LaterLook() {
    Later([this] { seen = ScreenTexts(); });
}

bool CardScreenTest::Seen(const std::u16string& text) const {
    for (const auto& t : seen)
        if (t.find(text) != std::u16string::npos)
            return true;
    return false;
}
