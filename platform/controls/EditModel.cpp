/*
 * Implements the EditModel editing operations over a UTF-16 buffer. Every position the model
 * stores goes through Snap, Previous, Next or the word scans, so it never falls between the halves
 * of a surrogate pair or between CR and LF. The selection is the anchor and the caret, in either
 * order. The control calls Select or MoveCaret to set positions, and ReplaceSelection, Backspace
 * or DeleteForward to change the text. Caret targets for arrow and word moves come from Previous,
 * Next, WordStart and WordEnd, then go to MoveCaret.
 */
#include "platform/controls/EditModel.h"

#include <algorithm>

namespace platform {
namespace {

// High and low surrogate ranges; a high unit followed by a low unit is one pair and is always
// treated as a whole.
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}
bool IsHigh(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
// Only whitespace separates words, so punctuation counts as part of a word.
bool IsWordChar(char16_t c) {
    return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n';
}

}  // namespace

// Clamps to the length, then steps back one if p sits inside a pair; e.g. in "a\r\nb", p=2 is the
// LF after a CR, so the result is 1.
size_t EditModel::Snap(size_t p) const {
    p = std::min(p, text_.size());
    if (p > 0 && p < text_.size()) {
        if (IsLow(text_[p]) && IsHigh(text_[p - 1]))
            --p;
        else if (text_[p] == u'\n' && text_[p - 1] == u'\r')
            --p;
    }
    return p;
}

void EditModel::SetText(std::u16string_view text) {
    secure::WipeString(text_);  // the inline buffer is reused in place
    text_.assign(text);
    // No limit check here, so the text can be longer than the limit afterwards.
    anchor_ = caret_ = 0;
}

void EditModel::Select(long start, long end) {
    // A negative start collapses the anchor onto the caret, which keeps its position.
    if (start < 0) {
        anchor_ = caret_;
        return;
    }
    const size_t s = Snap(static_cast<size_t>(start));
    // anchor_ takes start and caret_ takes end, so start > end leaves the caret at the lower end;
    // Select(2, -1) on five units selects [2,5).
    const size_t e = end < 0 ? text_.size() : Snap(static_cast<size_t>(end));
    anchor_ = s;
    caret_ = e;
}

void EditModel::MoveCaret(size_t position, bool extend) {
    caret_ = Snap(position);
    if (!extend)
        anchor_ = caret_;
}

bool EditModel::ReplaceSelection(std::u16string_view insert) {
    const size_t start = SelStart(), end = SelEnd();
    const size_t remaining = text_.size() - (end - start);
    // Example: limit 10, text 8, selection 3 gives remaining 5 and room 5; inserting 7 takes 5 and
    // returns false. If SetText left the text over the limit, room is 0 and only the deletion
    // happens.
    const size_t room = limit_ > remaining ? limit_ - remaining : 0;
    size_t take = std::min(insert.size(), room);
    // Never keep half of a pair.
    if (take > 0 && take < insert.size() && IsHigh(insert[take - 1]))
        --take;
    // A cut between CR and LF also drops the CR.
    if (take > 0 && take < insert.size() && insert[take - 1] == u'\r' && insert[take] == u'\n')
        --take;
    text_.replace(start, end - start, insert.substr(0, take));
    anchor_ = caret_ = start + take;
    return take == insert.size();
}

// Steps back one unit, or two when that lands on the low half of a pair or the LF of a CR LF.
size_t EditModel::Previous(size_t from) const {
    if (from == 0)
        return 0;
    size_t p = from - 1;
    if (p > 0 &&
        ((IsLow(text_[p]) && IsHigh(text_[p - 1])) || (text_[p] == u'\n' && text_[p - 1] == u'\r')))
        --p;
    return p;
}

size_t EditModel::Next(size_t from) const {
    if (from >= text_.size())
        return text_.size();
    size_t p = from + 1;
    if (p < text_.size() &&
        ((IsLow(text_[p]) && IsHigh(text_[p - 1])) || (text_[p] == u'\n' && text_[p - 1] == u'\r')))
        ++p;
    return p;
}

bool EditModel::Backspace() {
    if (HasSelection())
        return ReplaceSelection(u""), true;
    if (caret_ == 0)
        return false;
    const size_t p = Previous(caret_);
    text_.erase(p, caret_ - p);
    anchor_ = caret_ = p;
    return true;
}

bool EditModel::DeleteForward() {
    if (HasSelection())
        return ReplaceSelection(u""), true;
    if (caret_ >= text_.size())
        return false;
    const size_t n = Next(caret_);
    // The caret stays put; the anchor already equals it because there was no selection.
    text_.erase(caret_, n - caret_);
    return true;
}

// Skips whitespace before `from`, then the word; in "ab  cd", 4 goes to 2 and then to 0.
size_t EditModel::WordStart(size_t from) const {
    size_t p = std::min(from, text_.size());
    while (p > 0 && !IsWordChar(text_[p - 1]))
        --p;
    while (p > 0 && IsWordChar(text_[p - 1]))
        --p;
    return p;
}

// Crosses the rest of the word and the whitespace after it, landing at the next word's start.
size_t EditModel::WordEnd(size_t from) const {
    size_t p = std::min(from, text_.size());
    while (p < text_.size() && IsWordChar(text_[p]))
        ++p;
    while (p < text_.size() && !IsWordChar(text_[p]))
        ++p;
    return p;
}

}  // namespace platform
