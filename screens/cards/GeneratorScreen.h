// Making a secret for a field: the value drawn by the current rule in the
// band, its strength in bits and a word below it, and the rule's settings
// as rows (the kind, the length or the number of words, the classes of
// characters, the separator, capitals). Left and Right (or Enter, or a tap)
// change the selected setting, and every change draws a new value; "New"
// draws again with the same rule. Done accepts the value: one key press.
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

    // 1 Done (the value in *value), 2 Cancel.
    INT_PTR Run(HWND owner, secure::SecretText* value);

    int OnInitDialog() override;
    int OnPaint() override;
    int OnCommand(int id, int code) override;
    int OnKey(UINT key, int down) override;
    int OnGetDlgCode(WPARAM wParam) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDefaultAction() override;

    const generator::Rule& Rule() const { return rule; }
    const secure::SecretText& Value() const { return value; }
    double Bits() const { return bits; }

private:
    enum class Row {
        kKind,
        kLength,
        kLower,
        kUpper,
        kDigits,
        kSymbols,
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
    // The value on show is the safe's to be: wiped at the lock, drawn anew after.
    LockHolder lockHolder{[this] { secure::WipeString(value); },
                          [this] {
                              if (window)
                                  Draw();
                          }};
};
