// What the damage tests through the program share: a device whose program
// folder holds the safe, cards added through the model, the safe's files,
// the cards the main window shows, and keys and screen texts queued for the
// program's waits.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "ToolkitFixture.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"
#include "platform/backend/KeyTable.h"
#include "screens/shared/SharedObjects.h"

using Cards = std::map<std::u16string, std::u16string>;  // card title → its fields joined

// Base for the damage tests: a subclass's SetUp fills `safe` and `expected`, a case damages the
// files or engine, and the test then compares Shown() with `expected` and Files() with a snapshot
// taken before the program runs.
class ProgramDamage : public ToolkitTest {
public:
    // Filled by AddCard, keyed by Title(); a second card with the same title overwrites the first
    // one's id.
    std::map<std::u16string, uint32_t> ids;  // card title → record id
    // Ends in a separator so file names such as "Safe.dat" can be appended directly.
    std::string program;                     // the program folder on the host, with a separator

public:
    ProgramDamage() { program = folder + "/Program Files/Zafora/"; }

    // Shared().safe points at this fixture's `safe`, which is destroyed after TearDown; clearing
    // it and the rest of the shared state keeps the next test from starting with this one's
    // objects.
    void TearDown() override {
        Shared().safe = nullptr;
        Shared() = SharedObjects{};
    }

    // The folder list owns the folder, so the returned pointer is valid only while `folders`
    // lives; EXPECT rather than ASSERT, so a pointer is returned even if Add fails.
    Folder* AddFolder(FolderList& folders, const char16_t* name) {
        auto made = std::make_unique<Folder>();
        made->SetName(name);
        Folder* raw = made.get();
        EXPECT_TRUE(folders.Add(std::move(made)));
        return raw;
    }

    // Each value becomes a text field labelled "Name", in the order given; an ASSERT failure
    // returns before the id is recorded.
    void AddCard(Folder* target, std::initializer_list<std::u16string> values) {
        auto card = std::make_unique<Card>();
        for (const auto& value : values) {
            auto field = std::make_unique<Field>();
            field->Init(kFieldText, u"Name", value);
            card->InsertField(std::move(field), card->FieldCount());
        }
        Card* raw = card.get();
        ASSERT_TRUE(target->AddCard(std::move(card)));
        // Read through the raw pointer after AddCard, since `card` has been moved into the folder.
        ids[raw->Title()] = raw->Id();
    }

    void WriteFile(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the whole file is replaced
        // on disk before the next step; binary keeps bytes untranslated.
        std::ofstream(program + name, std::ios::binary) << bytes;
    }
    // For cards the damage makes unreadable, so they are not expected on screen.
    void Forget(const std::u16string& title) { expected.erase(title); }

    // Only names starting with "Safe" and without ".lck" are read, e.g. Safe.dat and Safe.dat.bak
    // but not Safe.ind.lck; the sorted map makes comparisons independent of directory order.
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(program)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("Safe", 0) != 0 || name.find(".lck") != std::string::npos)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }

    // Reads the folders the main window holds; with none the result is empty. Fields join with
    // '|', so Visa, 4111 gives "Visa|4111".
    static Cards Shown() {
        Cards shown;
        FolderList* folders = Shared().folders.get();
        for (size_t f = 0; folders && f < folders->Count(); ++f) {
            const Folder* at = folders->At(f);
            for (size_t c = 0; c < at->CardCount(); ++c) {
                const Card* card = at->CardAt(c);
                std::u16string joined;
                for (size_t i = 0; i < card->FieldCount(); ++i)
                    joined += (i ? u"|" : u"") + card->FieldAt(i)->Value();
                shown[card->Title()] = joined;
            }
        }
        return shown;
    }

    // Queued with Later, so the key goes down and up during the program's next wait rather than
    // now.
    void Press(UINT vk, char16_t c = 0) {
        Later([this, vk, c] {
            Wm().InjectKey(vk, true, c);
            Wm().InjectKey(vk, false, 0);
        });
    }
    void Type(const std::u16string& text) {
        for (char16_t c : text)
            Press(platform::KeyForCharacter(c), c);
    }
    // Everything on screen, without white space (texts wrap anywhere).
    void Capture(std::u16string* into) {
        // Runs when its turn in the queue comes, so it records the screen after the keys queued
        // before it; `into` must outlive the wait.
        Later([this, into] {
            for (const auto& text : ScreenTexts())
                for (char16_t c : text)
                    if (c != u' ' && c != u'\n')
                        *into += c;
        });
    }
    // Drops spaces the same way Capture does, so an expected phrase matches wrapped screen text.
    static std::u16string Squeezed(const char16_t* text) {
        std::u16string out;
        for (; *text; ++text)
            if (*text != u' ')
                out += *text;
        return out;
    }

    std::unique_ptr<SafeDatabase> safe;
    Cards expected;
};
