// Rows (ListItem) kept outside a list control, for the choice field.
// Every per-row operation ignores an index outside 0 … Count() - 1; getters
// then answer 0 or null. The collection owns its rows.
#pragma once

#include <memory>
#include <vector>

#include "ui/ListItem.h"

class ItemCollection {
public:
    ItemCollection() = default;
    ItemCollection(const ItemCollection&) = delete;
    ItemCollection& operator=(const ItemCollection&) = delete;
    virtual ~ItemCollection() = default;

    virtual int Count();
    // Deletes rows from n on, or adds default rows up to n.
    virtual bool SetCount(int n);
    virtual bool Append();
    virtual void Remove(int index);
    virtual void Clear();
    virtual int Icon(int index);
    virtual void SetIcon(int index, int icon);
    virtual void SetFlags(int index, int value, int mask);
    virtual void SetBackColour(int index, COLORREF colour);
    virtual COLORREF BackColour(int index);
    virtual void SetTextColour(int index, COLORREF colour);
    virtual COLORREF TextColour(int index);
    virtual void SetHeight(int index, int height);
    virtual int Height(int index);
    virtual const char16_t* Text(int index);
    virtual bool IsSelectable(int index);
    virtual bool IsBold(int index);
    virtual bool SetText(int index, const char16_t* text);
    virtual void SetValue(int index, int value);
    virtual int Value(int index);
    // exact: the first row equal ignoring case; otherwise the row with the
    // longest common prefix ignoring case (the first wins a tie). -1 for
    // a null text or no rows.
    virtual int Find(const char16_t* text, bool exact);
    virtual void Swap(int i, int j);
    // Sorts by text ignoring case (rows without text first, in their old
    // order), then writes the new index of the previously selected row
    // (or -1) back. Returns the count.
    virtual int Sort(int* selected);

    ListItem* Row(int index);

private:
    std::vector<std::unique_ptr<ListItem>> items;
};

// Case-insensitive comparison of two texts, for the program's languages.
int CompareNoCase(const char16_t* a, const char16_t* b);
char16_t FoldChar(char16_t c);
