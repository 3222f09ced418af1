/*
 * Holds the owned templates in a vector: Push appends, At reads by position, and Sort reorders
 * them stably by display name under the given NameOrder.
 */
#include "model/TemplateList.h"

#include <algorithm>

namespace {
constexpr size_t kGrowStep = 32;
}  // namespace

TemplateList::TemplateList() = default;
TemplateList::~TemplateList() = default;

void TemplateList::Push(std::unique_ptr<CardTemplate> entry) {
    // A null entry is dropped, so At returns null only outside the range.
    if (!entry)
        return;
    if (templates_.size() == templates_.capacity())
        templates_.reserve(templates_.size() + kGrowStep);
    templates_.push_back(std::move(entry));
}

CardTemplate* TemplateList::At(size_t index) const {
    return index < templates_.size() ? templates_[index].get() : nullptr;
}

void TemplateList::Sort(const NameOrder& order) {
    std::stable_sort(templates_.begin(), templates_.end(), [&](const auto& a, const auto& b) {
        return CompareNames(order, a->DisplayName(), b->DisplayName()) < 0;
    });
}
