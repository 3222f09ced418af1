// The password screens with a safe whose engine can be told to refuse.
#include <gtest/gtest.h>

#include <memory>

#include "FakeArkDatabase.h"
#include "ToolkitFixture.h"
#include "model/SafeDatabase.h"
#include "platform/backend/KeyTable.h"
#include "platform/resources/Resources.h"
#include "resources/ProgramResources.h"
#include "screens/access/ChangePasswordDialog.h"
#include "screens/access/PasswordDialog.h"
#include "screens/folders/FolderListWindow.h"
#include "screens/shared/SharedObjects.h"
#include "shell/ActivityWatch.h"

#include <filesystem>
#include <fstream>
#include "ui/BaseWindow.h"

namespace {

// Passes every call to the fake engine; ChangePassword fails on demand.
class RefusingEngine final : public MArkDatabase {
public:
    // Wraps a FakeArkDatabase over the given store and forwards each call to it. ChangePassword
    // and FindRecords return -1 when their refuse flags are set. The time, word and long getters
    // return 0, and both access getters return null.
    RefusingEngine(FakeStore& store, bool refuseChange, bool refuseFind = false)
        : fake(store), refuse(refuseChange), refuseFind(refuseFind) {}
    int32_t Initialize() override { return fake.Initialize(); }
    int32_t Open(const char16_t* p, uint32_t t) override { return fake.Open(p, t); }
    int32_t Create(const char16_t* p, uint32_t t, const char16_t* n, uint16_t v,
                   int16_t b) override {
        return fake.Create(p, t, n, v, b);
    }
    int32_t HasPassword() override { return fake.HasPassword(); }
    int32_t ChangePassword(const char16_t* o, const char16_t* n) override {
        return refuse ? -1 : fake.ChangePassword(o, n);
    }
    int32_t SetPassword(const char16_t* p) override { return fake.SetPassword(p); }
    int32_t CheckPassword(const char16_t* p) override { return fake.CheckPassword(p); }
    const char16_t* GetName() override { return fake.GetName(); }
    int16_t GetPayloadSize() override { return fake.GetPayloadSize(); }
    uint16_t GetReservedWord() override { return 0; }
    uint16_t GetUserWord() override { return 0; }
    uint32_t GetCreationTime() override { return 0; }
    uint32_t GetModificationTime() override { return 0; }
    uint32_t GetReservedLong() override { return 0; }
    int32_t SetUserWord(uint16_t) override { return 0; }
    void BeginBatch() override {}
    int32_t EndBatch() override { return 0; }
    int32_t FindRecords(uint32_t parent, uint32_t* ids, int32_t* count, uint16_t value,
                        uint16_t mask, int32_t mode) override {
        if (refuseFind)
            return -1;
        return fake.FindRecords(parent, ids, count, value, mask, mode);
    }
    int32_t GetRecordSize(uint32_t id, int32_t* n) override { return fake.GetRecordSize(id, n); }
    int32_t GetRecordParent(uint32_t id, uint32_t* p) override {
        return fake.GetRecordParent(id, p);
    }
    int32_t ReadRecord(uint32_t id, void* b) override { return fake.ReadRecord(id, b); }
    int32_t WriteRecord(uint32_t id, const void* d, int32_t n) override {
        return fake.WriteRecord(id, d, n);
    }
    int32_t AddRecord(uint32_t p, const void* d, int32_t n, uint32_t* id, uint16_t k) override {
        return fake.AddRecord(p, d, n, id, k);
    }
    int32_t DeleteRecord(uint32_t id, int32_t c) override { return fake.DeleteRecord(id, c); }
    int32_t SetRecordParent(uint32_t id, uint32_t p) override {
        return fake.SetRecordParent(id, p);
    }
    int32_t SetRecordKind(uint32_t id, uint16_t k) override { return fake.SetRecordKind(id, k); }
    int32_t GetRecordKind(uint32_t id, uint16_t* k) override { return fake.GetRecordKind(id, k); }
    MArkChangeAccess* GetChangeAccess() override { return nullptr; }
    MArkExtendedAccess* GetExtendedAccess() override { return nullptr; }

private:
    FakeArkDatabase fake;
    bool refuse;
    bool refuseFind;
};

class AccessScreensTest : public ToolkitTest {
protected:
    void OpenSafe(bool refuseChange, bool refuseFind = false) {
        // The safe gets a factory; each call builds a new RefusingEngine over this fixture's store
        // with the flags chosen here.
        safe = std::make_unique<SafeDatabase>([this, refuseChange, refuseFind] {
            return new RefusingEngine(store, refuseChange, refuseFind);
        });
        // The safe is created and given kFakePassword before it is published in the shared
        // objects, where the screens look for it.
        ASSERT_TRUE(safe->Create(u"\\Safe"));
        ASSERT_TRUE(safe->SetPassword(kFakePassword));
        Shared().safe = safe.get();
    }
    // Clears the shared pointer before the fixture destroys safe, so the pointer does not outlive
    // the object.
    void TearDown() override { Shared().safe = nullptr; }
    void Press(UINT vk, char16_t c = 0) {
        // Queues a key down that carries the character, followed by a key up that carries none.
        Later([this, vk, c] {
            Wm().InjectKey(vk, true, c);
            Wm().InjectKey(vk, false, 0);
        });
    }
    void Type(const std::u16string& text) {
        for (char16_t c : text)
            Press(platform::KeyForCharacter(c), c);
    }

    FakeStore store;
    std::unique_ptr<SafeDatabase> safe;
};

TEST_F(AccessScreensTest, RefusedChangeIsReportedAndTheOldPasswordStays) {
    OpenSafe(true);
    ChangePasswordDialog dialog(safe.get());
    // The old password, Down to the next field, the new password twice, then Enter to submit; all
    // of it is queued before DoModal so it reaches the running dialog.
    Type(kFakePassword);
    Press(VK_DOWN);
    Type(u"new");
    Press(VK_DOWN);
    Type(u"new");
    Press(VK_RETURN);
    bool told = false;
    // Queued after Enter, so the check runs while the refusal message should be showing.
    Later([this, &told] { told = OnScreen(u"Error"); });
    Press(VK_TSOFT1);
    EXPECT_EQ(dialog.DoModal(parent, kScreenTemplate), IDCANCEL);
    EXPECT_TRUE(told);
    // The refused change must leave the original password valid.
    EXPECT_TRUE(safe->CheckPassword(kFakePassword));
}

TEST_F(AccessScreensTest, PasswordFieldsTakeEveryPrintableCharacterButEnter) {
    OpenSafe(false);
    ChangePasswordDialog dialog(safe.get());
    std::u16string seen;
    // & and ( go in as plain characters, and the field must keep them exactly as typed.
    Type(u"a&(b");
    Later([&] {
        char16_t text[64] = {};
        // Reads the text of the focused control before the soft key press that is queued after it.
        GetWindowText(GetFocus(), text, 64);
        seen = text;
    });
    Press(VK_TSOFT2);
    EXPECT_EQ(dialog.DoModal(parent, kScreenTemplate), IDCANCEL);
    EXPECT_EQ(seen, u"a&(b");
}

TEST_F(AccessScreensTest, FoldersThatCannotBeLoadedAfterTheLoginEndTheProgramWithAMessage) {
    // FindRecords is refused, so the password is accepted but the folders cannot be read.
    OpenSafe(false, true);
    // Writes an index file under the fixture's folder so the start finds one.
    std::ofstream(folder + "/Program Files/Zafora/Safe.ind") << "index";
    ActivityWatch watch;
    watch.SetLockIndex(2);
    // The watch is registered for the whole start and removed afterwards.
    SetAppActivityWatch(&watch);
    bool told = false;
    Type(kFakePassword);
    Press(VK_RETURN);
    Later([this, &told] { told = OnScreen(u"could not be loaded"); });
    Press(VK_TSOFT1);
    int exitCode = -1;
    {
        FolderListWindow main;
        // The main window is scoped so it is destroyed before the checks below.
        EXPECT_FALSE(main.CreateMain(&watch, &exitCode));
    }
    SetAppActivityWatch(nullptr);
    EXPECT_TRUE(told);
    // This failure ends with exit code 0 and leaves no folder list in the shared objects.
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(Shared().folders, nullptr);
    // Resets the shared objects to defaults so later tests start without this test's state.
    Shared() = SharedObjects{};
}

TEST_F(AccessScreensTest, APasswordDialogThatCannotBeShownEndsTheStartWithTwo) {
    OpenSafe(false);
    ActivityWatch watch;
    watch.SetLockIndex(2);
    // No program resources: no screen template can be found.
    platform::RegisterProgramResources(nullptr, 0);
    int exitCode = -1;
    {
        FolderListWindow main;
        EXPECT_FALSE(main.CreateMain(&watch, &exitCode));
    }
    // Resources are registered again before the checks so later tests can find their templates.
    RegisterZaforaResources();
    EXPECT_EQ(exitCode, 2);
    EXPECT_EQ(Shared().folders, nullptr);
    Shared() = SharedObjects{};
}

}  // namespace
