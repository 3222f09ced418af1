// Secrets leave nothing behind in freed memory: every block freed in this
// process is searched for a marker text as it is freed. The edit control's
// model keeps a typed text through growing, shrinking, replacing and its
// own end without a freed block that still holds it; a plain string doing
// the same shows that the search finds what is left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/controls/EditModel.h"
#include "secure/Wipe.h"

namespace {

// "Kx9#" repeated: long enough never to turn up by chance.
constexpr char16_t kMarker[] = u"Kx9#Kx9#";
constexpr size_t kMarkerBytes = sizeof kMarker - sizeof(char16_t);
bool g_watching = false;
int g_leftBehind = 0;

void Inspect(void* p, size_t bytes) {
    if (!g_watching || !p || bytes < kMarkerBytes)
        return;
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i + kMarkerBytes <= bytes; ++i)
        if (std::memcmp(b + i, kMarker, kMarkerBytes) == 0) {
            ++g_leftBehind;
            return;
        }
}

}  // namespace

// The size of every block is kept in front of it, so unsized deletes can
// be searched too.
void* operator new(size_t bytes) {
    auto* p = static_cast<size_t*>(std::malloc(bytes + 16));
    if (!p)
        throw std::bad_alloc();
    *p = bytes;
    return reinterpret_cast<unsigned char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p)
        return;
    auto* start = static_cast<unsigned char*>(p) - 16;
    Inspect(p, *reinterpret_cast<size_t*>(start));
    std::free(start);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

namespace {

// The test's own copies are wiped, so only the code under test can leave one.
secure::SecretText Secret(size_t copies) {
    secure::SecretText s;
    for (size_t i = 0; i < copies; ++i)
        s += kMarker;
    return s;
}

// What an edit field goes through while the user types, cuts and pastes.
template <typename Edit>
void Exercise(Edit&& edit) {
    edit(Secret(2), true);    // set
    edit(Secret(40), false);  // grows (a new buffer)
    edit(u"", true);          // replaced by something short
    edit(Secret(80), true);
}

TEST(Wipe, TheEditModelLeavesNoTypedTextInFreedMemory) {
    g_leftBehind = 0;
    g_watching = true;
    {
        platform::EditModel model;
        Exercise([&](std::u16string_view text, bool replace) {
            if (replace)
                model.SetText(text);
            else
                model.ReplaceSelection(text);
            model.Select(0, 8);
            model.Backspace();
            model.MoveCaret(model.Text().size(), false);
            secure::SecretText copy = model.SelectedText();
        });
        Exercise([&](std::u16string_view text, bool) {
            model.Select(0, -1);
            model.ReplaceSelection(text);
        });
    }
    g_watching = false;
    EXPECT_EQ(g_leftBehind, 0);
}

TEST(Wipe, APlainStringLeavesItsTextBehindWhichTheSearchFinds) {
    g_leftBehind = 0;
    g_watching = true;
    {
        std::u16string plain;
        Exercise([&](std::u16string_view text, bool) { plain += text; });
    }
    g_watching = false;
    EXPECT_GT(g_leftBehind, 0);
}

TEST(Wipe, WipeStringClearsTheWholeBuffer) {
    std::u16string s(std::u16string_view(Secret(10)));
    s.resize(3);  // the rest of the buffer still holds the marker
    secure::WipeString(s);
    EXPECT_TRUE(s.empty());
    s.resize(s.capacity());
    EXPECT_EQ(s.find(kMarker), std::u16string::npos);
}

}  // namespace
