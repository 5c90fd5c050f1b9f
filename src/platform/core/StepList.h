#pragma once
// A list of the scene's components that take part in one frame step (a pending start, an update,
// a waiting routine), kept in the order the step visits them: object creation order, then
// component order on the object. Entries added while the list is walked are visited in the same
// walk when they sort after the entry being visited, as a walk over every object would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rg {

template <class Item, class KeyOf>
class StepList {
public:
    void Insert(Item* item) {
        const auto key = KeyOf{}(*item);
        if (items_.empty() || KeyOf{}(*items_.back()) < key) {
            items_.push_back(item);
            return;
        }
        const auto at = std::upper_bound(items_.begin(), items_.end(), key,
                                         [](const auto& k, const Item* i) { return k < KeyOf{}(*i); });
        const auto index = static_cast<size_t>(at - items_.begin());
        items_.insert(at, item);
        if (walking_ && index <= cursor_) ++cursor_;
    }

    // Calls visit for each entry in order, entries added meanwhile included.
    template <class Visit>
    void Walk(Visit&& visit) {
        walking_ = true;
        for (cursor_ = 0; cursor_ < items_.size(); ++cursor_) visit(items_[cursor_]);
        walking_ = false;
    }

    template <class Pred>
    void EraseIf(Pred&& pred) {
        std::erase_if(items_, pred);
    }
    void Clear() { items_.clear(); }
    size_t Size() const { return items_.size(); }

private:
    std::vector<Item*> items_;
    size_t cursor_ = 0;
    bool walking_ = false;
};

}  // namespace rg
