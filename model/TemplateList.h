// The templates offered for new cards: those stored in the safe first, then
// the built-in ones, until sorted. Owns its templates.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "model/CardTemplate.h"
#include "model/NameOrder.h"

class TemplateList {
public:
    TemplateList();
    TemplateList(const TemplateList&) = delete;
    TemplateList& operator=(const TemplateList&) = delete;
    virtual ~TemplateList();

    void Push(std::unique_ptr<CardTemplate> entry);
    size_t Count() const { return templates_.size(); }
    // Null outside 0..Count()-1.
    CardTemplate* At(size_t index) const;
    // Orders the templates by display name (equal names keep their order).
    void Sort(const NameOrder& order);

private:
    std::vector<std::unique_ptr<CardTemplate>> templates_;
};
