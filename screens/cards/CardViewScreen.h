// One card on a full-screen screen: a header with the card's title and
// icon, and a field list with one row per field (name over value) and a
// last row for the note. The same screen edits the card in place: values
// and names in their rows, fields added, renamed and deleted, the note in
// the note editor, values copied to the clipboard.
//
// Secrets are masked (model/ShownValue.h); Show (the menu, or the `*` key)
// reveals the selected one until the screen ends or the safe locks, and
// Copy takes the hidden value. A one-time code field shows its current code
// in large digits with the seconds left, refreshed every second from the
// device's UTC clock; Copy takes the code. The seed itself is seen only in
// the editor.
//
// View mode (editRow -1) and edit mode (an editor open on editRow). In
// new-card mode the screen starts editing the first value, and cancelling
// that first edit ends the screen with kEndAbandoned. The card is
// borrowed and must outlive the screen. Run with DoModal(owner,
// kScreenTemplate); ends with kCmdDone or kEndAbandoned.
#pragma once

#include "localization/MenuEntry.h"
#include "model/Field.h"
#include "screens/cards/CardFieldList.h"
#include "screens/cards/ListScreen.h"
#include "screens/cards/SecretRows.h"
#include "screens/shared/LockHolders.h"

class Card;

class CardViewScreen : public ListScreen, public MenuItemState {
public:
    CardViewScreen(Card* card, bool newCardMode);
    ~CardViewScreen() override;

    int OnPaint() override;
    int OnCommand(int id, int code) override;
    int OnInitDialog() override;
    int OnGetDlgCode(WPARAM wParam) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnBackKey(WPARAM wParam, LPARAM lParam) override;
    int OnActivate(int active, LPARAM lParam) override;
    int StateOf(const MenuEntry& entry) override;
    void OnDefaultAction() override;

    CardFieldList& List() { return list; }
    int EditRow() const { return editRow; }
    bool Renaming() const { return renaming; }
    // Whether the field's value is shown in clear for now (Show).
    bool Revealed(const Field* field) const;

    // Program-wide: a tap on the selected row starts editing, except the
    // tap that ends a tap-and-hold.
    static int tapEdits;

protected:
    // Keeps an open editor over its row and in view.
    void LayOut() override;

private:
    void ShowViewMode();
    void EnterEditMode();
    void DestroyBar();
    void FillRows();
    // Tells, once the card opens, that its record did not verify or that a
    // merge kept two versions of it (and clears that mark).
    void TellCardMarks();
    int CommitFieldEdit(bool continueToValue);
    int CancelFieldEdit();
    void Edit();
    void Rename();
    void DeleteField();
    void AddField(FieldType type);
    void UpDown(WPARAM key);
    void CopyValue();
    void EditNote();
    // The generator over the open value editor; Done there stores its value.
    void GenerateValue();
    // The value being typed is a secret's: its strength shows in the band.
    bool EditingSecret() const;
    void PaintSecretStrength(HDC dc, int width, int header, int right);
    void BeginValueEdit(int row, bool selectText);
    // Opens the editor over `row` for a field of editType.
    void OpenEditor(int row, bool editName, bool selectText);
    bool IsNoteRow(int row) const;
    // The lock: rows wiped, the value or name being typed sealed.
    void ScrubForLock();
    void RestoreAfterUnlock();
    // Show / Hide of the selected secret.
    void ToggleShown();
    // "Hide this value" (hide) or "Show this value always" on the field
    // being edited.
    void ChangeSecrecy(bool hide);
    // A value by the edited field's own rule into the editor (no screen).
    void GenerateByRule();
    // The generator screen, starting from the edited field's rule.
    void OpenGenerator(bool fromRule);
    // Stores a one-time code field's typed value; false keeps the editor
    // open (a seed refused, the reason shown).
    bool StoreSeedEdit(Field* field, const std::u16string& typed);
    // The code rows' texts and seconds, then the timer to the next second.
    void RefreshCodes();
    void ArmCodeTimer();
    // The selected row's field, or null for the note row.
    Field* SelectedField() const;
    // The edited value's field (not while renaming or picking a date).
    Field* EditedValueField() const;

    Card* card;
    CardFieldList list;
    int openFieldCount = 0;
    int newCardMode = 0;
    int editRow = -1;
    int renaming = 0;
    int adding = 0;
    uint16_t editType = kFieldText;
    int editEntries = 0;
    SealedEditorText typed;
    SealedText typedDate;  // the date picker's date (a SYSTEMTIME)
    cards::ShownSecrets shown;
    LockHolder lockHolder{[this] { ScrubForLock(); }, [this] { RestoreAfterUnlock(); }};
};
