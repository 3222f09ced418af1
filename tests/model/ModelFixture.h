// A SafeDatabase over a fake engine whose records survive "re-opening":
// Reopen() builds a fresh SafeDatabase and folder list from the same store.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "model/Card.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/NoCaseCompare.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"
#include "platform/system/DevicePaths.h"
#include "tests/model/FakeArkDatabase.h"

class ModelFixture : public ::testing::Test {
protected:
    // Runs over the real engine in a fresh temporary folder instead of the fake.
    // The format the fake engine's safes are made in (its records are kept
    // as given, so both formats' bodies can be examined byte for byte).
    int fakeFormat = 2;
    // The real engine's safes are made in the program's format unless set.
    int realFormat = 3;

    void UseRealEngine() {
        real = true;
        char pattern[] = "/tmp/zafora-model-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        platform::SetDeviceFolder(folder);
        path = u"\\Safe";
    }

    // Re-keys the real engine's safe at the cheapest stretch, so that every
    // unlock after it costs next to nothing. Call after SetUp.
    void UseCheapestStretch() {
        safe->Engine()->GetExtendedAccess()->SetKeyCost(1, 8);
        ASSERT_TRUE(safe->ChangePassword(kFakePassword, kFakePassword));
    }

    void TearDown() override {
        folders.reset();
        safe.reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    void SetUp() override {
        folders.reset();
        safe = MakeSafe();
        ASSERT_TRUE(safe->Create(path.c_str()));
        ASSERT_TRUE(safe->SetPassword(kFakePassword));
        folders = std::make_unique<FolderList>();
        ASSERT_TRUE(safe->LoadFolders(*folders));
    }

    std::unique_ptr<SafeDatabase> MakeSafe() {
        if (real) {
            auto made = std::make_unique<SafeDatabase>();
            made->SetCreateFormat(realFormat);
            return made;
        }
        auto made = std::make_unique<SafeDatabase>([this] { return new FakeArkDatabase(store); });
        made->SetCreateFormat(fakeFormat);
        return made;
    }

    // A new SafeDatabase and FolderList read back from the store.
    void Reopen() {
        folders.reset();
        safe = MakeSafe();
        ASSERT_TRUE(safe->Open(path.c_str()));
        ASSERT_TRUE(safe->CheckPassword(kFakePassword));
        folders = std::make_unique<FolderList>();
        ASSERT_TRUE(safe->LoadFolders(*folders));
    }

    Folder* AddFolder(const char16_t* name) {
        auto folder = std::make_unique<Folder>();
        folder->SetName(name);
        Folder* raw = folder.get();
        EXPECT_TRUE(folders->Add(std::move(folder)));
        return raw;
    }

    static std::unique_ptr<Card> MakeCard(std::initializer_list<std::u16string> values) {
        auto card = std::make_unique<Card>();
        for (const auto& value : values) {
            auto field = std::make_unique<Field>();
            field->Init(kFieldText, u"Name", value);
            card->InsertField(std::move(field), card->FieldCount());
        }
        return card;
    }

    Card* AddCard(Folder* folder, std::initializer_list<std::u16string> values) {
        auto card = MakeCard(values);
        Card* raw = card.get();
        EXPECT_TRUE(folder->AddCard(std::move(card)));
        return raw;
    }

    size_t LiveRecords() const {
        size_t n = 0;
        for (const auto& [id, r] : store.records)
            n += r.deleted ? 0 : 1;
        return n;
    }

    bool real = false;
    std::string folder;  // temporary folder of a real safe
    std::u16string path = u"Safe";
    FakeStore store;
    std::unique_ptr<SafeDatabase> safe;
    std::unique_ptr<FolderList> folders;
};
