// What the screens hold of the safe while the program is locked: nothing.
//
// At the lock every open screen that keeps decoded texts (list rows, an
// editor's text, a card not yet stored) wipes them in place and keeps its
// window, selection and scrolling; the model is wiped the same way. After
// the right password the model is read again into the same objects, and the
// screens put their texts back, outermost first.
//
// Text the user was typing is not in the safe: the screen seals it (see
// SealedText) and opens it again after the unlock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"
#include "secure/Wipe.h"

// Registered for its whole life; holders made later are nested deeper.
class LockHolder {
public:
    LockHolder(std::function<void()> scrub, std::function<void()> restore);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    friend void ScrubLockHolders();
    friend void RestoreLockHolders();
    std::function<void()> scrub_;
    std::function<void()> restore_;
};

// Innermost holder first. Also makes the key that SealedText uses; does
// nothing when the holders are already scrubbed.
void ScrubLockHolders();
// Outermost holder first, then the key is wiped. Nothing when not scrubbed.
void RestoreLockHolders();
bool LockHoldersScrubbed();

// A text (or record) kept enciphered while the program is locked: secretbox
// under a random key that exists only from ScrubLockHolders to
// RestoreLockHolders, in guarded memory that core dumps leave out.
class SealedText {
public:
    SealedText() = default;
    ~SealedText() { Forget(); }
    SealedText(const SealedText&) = delete;
    SealedText& operator=(const SealedText&) = delete;

    // False (nothing kept) outside a lock or when memory runs out.
    bool Seal(const void* data, size_t size);
    bool Seal(std::u16string_view text) { return Seal(text.data(), text.size() * 2); }
    // The bytes back, then forgotten; false when nothing is kept or the key
    // is gone.
    bool Open(std::vector<uint8_t, secure::WipingAllocator<uint8_t>>* data);
    bool Open(secure::SecretText* text);
    bool Holds() const { return !box_.empty(); }
    void Forget();

private:
    std::vector<uint8_t> box_;  // nonce, then the enciphered bytes with their tag
};

// What was typed into an edit control, with its selection: sealed and the
// control emptied at the lock, put back after the unlock.
class SealedEditorText {
public:
    void Seal(HWND editor);
    // Puts the text back into editor (when there is one) and forgets it.
    void Restore(HWND editor);

private:
    SealedText text_;
    DWORD start_ = 0, end_ = 0;
};
