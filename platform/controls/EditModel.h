// The text of an edit control with its selection, limit and the editing
// operations; no window, no drawing.
//
// Positions are UTF-16 offsets 0 … length. The selection runs from the
// anchor to the caret (either order); an empty selection is just a caret.
// Positions never split a surrogate pair or a CR LF pair.
#pragma once

#include <string>
#include <string_view>

#include "secure/Wipe.h"

namespace platform {

class EditModel {
public:
    static constexpr size_t kDefaultLimit = 30000;

    EditModel() = default;
    EditModel(const EditModel&) = delete;
    EditModel& operator=(const EditModel&) = delete;
    // The text lives in a SecretText: every old buffer is wiped when an
    // edit grows, shrinks or replaces it, and the last one when the model
    // ends (an edit field may hold a password or a card's value).

    std::u16string_view Text() const { return text_; }
    // Replaces the whole text (the limit does not apply, as for WM_SETTEXT);
    // the caret goes to the start.
    void SetText(std::u16string_view text);

    size_t Limit() const { return limit_; }
    void SetLimit(size_t limit) { limit_ = limit == 0 ? kDefaultLimit : limit; }

    size_t Anchor() const { return anchor_; }
    size_t Caret() const { return caret_; }
    size_t SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    size_t SelEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool HasSelection() const { return anchor_ != caret_; }
    secure::SecretText SelectedText() const {
        return secure::SecretText(text_, SelStart(), SelEnd() - SelStart());
    }

    // Selects [start, end); out-of-range values are clamped. end < 0 or
    // beyond the text means the end of the text; start < 0 removes the
    // selection, leaving the caret where it was.
    void Select(long start, long end);
    // Moves the caret; with `extend` the anchor stays (a Shift selection).
    void MoveCaret(size_t position, bool extend);

    // Replaces the selection with `insert`, cut to what the limit leaves
    // room for. Returns false when anything had to be cut (the control then
    // tells its parent that the text is full).
    bool ReplaceSelection(std::u16string_view insert);
    // Deletes the selection, or the character before / after the caret.
    bool Backspace();
    bool DeleteForward();

    // Caret steps: one character (pairs kept whole) and one word.
    size_t Previous(size_t from) const;
    size_t Next(size_t from) const;
    size_t WordStart(size_t from) const;
    size_t WordEnd(size_t from) const;

private:
    size_t Snap(size_t position) const;

    secure::SecretText text_;
    size_t limit_ = kDefaultLimit;
    size_t anchor_ = 0;
    size_t caret_ = 0;
};

}  // namespace platform
