// Making a secret for a field: the value drawn by the current rule in the
// band, its strength in bits and a word below it, and the rule's settings
// as rows (the kind, the length or the number of words, the classes of
// characters, the separator, capitals). Left and Right (or Enter, or a tap)
// change the selected setting, and every change draws a new value; "New"
// draws again with the same rule. Done accepts the value: one key press.
//
// With symbols on, the symbol set is a row of its own: Enter or a tap opens
// an editor on it holding the set in use, and while it is typed the band
// says how many symbols the set gives and which typed characters are left
// out (letters, digits, blanks, repeats). Done or Enter keeps the set and
// draws anew, Cancel (or Back on an empty editor) keeps the old one; an
// emptied set is all 32 ASCII symbols again, and a set that keeps no symbol
// is not taken. The set stays with the rule while the screen is open.
//
// Run modally over the card view; `numberField` starts with a PIN. The
// value is handed back only on Done.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "generator/GeneratorRule.h"
#include "generator/WordList.h"
#include "screens/cards/ListScreen.h"
#include "screens/shared/LockHolders.h"
#include "secure/Wipe.h"
#include "ui/CustomList.h"

class GeneratorScreen : public ListScreen {
public:
    explicit GeneratorScreen(bool numberField);
    ~GeneratorScreen() override;

    // Starts from `start` instead of the defaults (a field's own rule);
    // call before Run.
    void StartWith(const generator::Rule& start) { rule = start; }
    // 1 Done (the value in *value), 2 Cancel.
    INT_PTR Run(HWND owner, secure::SecretText* value);

    int OnInitDialog() override;
    int OnPaint() override;
    int OnCommand(int id, int code) override;
    int OnKey(UINT key, int down) override;
    int OnGetDlgCode(WPARAM wParam) override;
    int OnBackKey(WPARAM wParam, LPARAM lParam) override;
    int OnActivate(int active, LPARAM lParam) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDefaultAction() override;

    const generator::Rule& Rule() const { return rule; }
    const secure::SecretText& Value() const { return value; }
    bool EditingSymbolSet() const { return editingSet; }
    double Bits() const { return bits; }

private:
    enum class Row {
        kKind,
        kLength,
        kLower,
        kUpper,
        kDigits,
        kSymbols,
        kSymbolSet,
        kLookAlikes,
        kWords,
        kSeparator,
        kCapitals,
        kEnglishWords
    };
    std::vector<Row> RowsOfMode() const;
    void FillRows();
    // Steps the selected setting by `step` (-1, +1; 0 toggles or cycles).
    void Change(int step);
    void Draw();
    int PaintValue(HDC dc, const std::u16string& shown, int width);
    void PaintSetCheck(HDC dc, int width);
    void SetSoftKeys();
    void StartSetEdit();
    // Takes the typed set; false (the editor stays) when it keeps no symbol.
    bool CommitSet();
    void EndSetEdit();
    const generator::WordList* Words();

    generator::Rule rule;
    std::unique_ptr<generator::WordList> words;
    bool wordsOwnLanguage = true;
    bool wordsTried = false;
    secure::SecretText value;
    double bits = 0;
    secure::SecretText* result = nullptr;
    CustomList list;
    std::vector<Row> rows;
    bool editingSet = false;
    bool backDeletes = false;
    // The value on show is the safe's to be: wiped at the lock, drawn anew after.
    LockHolder lockHolder{[this] { secure::WipeString(value); },
                          [this] {
                              if (window)
                                  Draw();
                          }};
};
