/*
 * Keeps a process-wide list of LockHolder callbacks and one sealing key. ScrubLockHolders makes a
 * fresh random key and then runs the scrubs from the newest registration to the oldest.
 * RestoreLockHolders runs the restores from the oldest to the newest and only then frees the key,
 * so the restores can still open what was sealed. SealedText seals and opens with that key, so it
 * works only between the two calls. The scrubbed flag makes a repeated call of either function do
 * nothing.
 */
#include "screens/shared/LockHolders.h"

#include <sodium.h>

#include <algorithm>

#include "platform/Messages.h"
#include "platform/window/WindowApi.h"
#include "secure/SecureBuffer.h"

namespace {

std::vector<LockHolder*>& Holders() {
    static std::vector<LockHolder*> holders;
    return holders;
}

bool scrubbed = false;

secure::SecureBuffer& Key() {
    static secure::SecureBuffer key;
    return key;
}

}  // namespace

LockHolder::LockHolder(std::function<void()> scrub, std::function<void()> restore)
    : scrub_(std::move(scrub)), restore_(std::move(restore)) {
    Holders().push_back(this);
}

LockHolder::~LockHolder() {
    auto& holders = Holders();
    holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
}

void ScrubLockHolders() {
    if (scrubbed)
        return;
    scrubbed = true;
    // When the allocation fails there is no key; the scrub still runs, and every Seal during it
    // returns false.
    if (Key().Allocate(crypto_secretbox_KEYBYTES))
        randombytes_buf(Key().data(), Key().size());
    // A copy: a holder may end (and leave the list) while others scrub.
    const std::vector<LockHolder*> holders = Holders();
    // Each holder is looked up in the live list before its call, so one destroyed by an earlier
    // scrub is skipped. A holder made during the scrub is not in the copy and is not scrubbed.
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
        if (std::find(Holders().begin(), Holders().end(), *it) != Holders().end() && (*it)->scrub_)
            (*it)->scrub_();
}

void RestoreLockHolders() {
    if (!scrubbed)
        return;
    const std::vector<LockHolder*> holders = Holders();
    for (LockHolder* holder : holders)
        if (std::find(Holders().begin(), Holders().end(), holder) != Holders().end() &&
            holder->restore_)
            holder->restore_();
    // The key is freed only after every restore has run.
    Key().Reset();
    scrubbed = false;
}

bool LockHoldersScrubbed() {
    return scrubbed;
}

// The box holds the nonce, then crypto_secretbox_easy's tag followed by the ciphertext. For 10
// UTF-16 characters (20 bytes) that is 24 + 16 + 20 = 60 bytes.
bool SealedText::Seal(const void* data, size_t size) {
    // Clearing first means a failed seal leaves nothing of an earlier one.
    Forget();
    if (!Key())
        return false;
    try {
        box_.resize(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + size);
    } catch (const std::bad_alloc&) {
        box_.clear();
        return false;
    }
    randombytes_buf(box_.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box_.data() + crypto_secretbox_NONCEBYTES,
                          static_cast<const uint8_t*>(data), size, box_.data(), Key().data());
    return true;
}

bool SealedText::Open(std::vector<uint8_t, secure::WipingAllocator<uint8_t>>* data) {
    if (box_.empty() || !Key()) {
        Forget();
        return false;
    }
    // The plaintext length is the box minus nonce and tag: 60 - 24 - 16 = 20 bytes in the example
    // above.
    const size_t size = box_.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
    data->assign(size, 0);
    const bool ok = crypto_secretbox_open_easy(
                        data->data(), box_.data() + crypto_secretbox_NONCEBYTES,
                        box_.size() - crypto_secretbox_NONCEBYTES, box_.data(), Key().data()) == 0;
    // The box is forgotten whether or not the tag checks, so a sealing opens at most once; on a
    // failed check the output is emptied.
    Forget();
    if (!ok)
        data->clear();
    return ok;
}

bool SealedText::Open(secure::SecretText* text) {
    std::vector<uint8_t, secure::WipingAllocator<uint8_t>> bytes;
    if (!Open(&bytes))
        return false;
    // The bytes are read as UTF-16 units, hence half the count, and wiped once copied.
    text->assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    secure::Wipe(bytes.data(), bytes.size());
    return true;
}

void SealedText::Forget() {
    std::vector<uint8_t>().swap(box_);
}

void SealedEditorText::Seal(HWND editor) {
    // Reads length + 1 characters to leave room for GetWindowText's terminator, then trims it off.
    // The selection is saved with the text.
    const int length = GetWindowTextLength(editor);
    secure::SecretText text(static_cast<size_t>(length) + 1, u'\0');
    GetWindowText(editor, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    SendMessage(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start_),
                reinterpret_cast<LPARAM>(&end_));
    text_.Seal(text);
    SetWindowText(editor, u"");
}

// Open runs before the editor test, so the sealed text is forgotten even when there is no editor
// to fill.
void SealedEditorText::Restore(HWND editor) {
    secure::SecretText text;
    if (text_.Open(&text) && editor) {
        SetWindowText(editor, text.c_str());
        SendMessage(editor, EM_SETSEL, start_, end_);
    }
}
