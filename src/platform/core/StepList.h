#pragma once
// A list of the scene's components that take part in one frame step (a pending start, an update,
// a waiting routine), kept in the order the step visits them: object creation order, then
// component order on the object. Entries added while the list is walked are visited in the same
// walk when they sort after the entry being visited, as a walk over every object would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

    // Moves the entries that satisfy pred, in order, to the end of `out` (not while walking).
    template <class Pred>
    void MoveOutIf(Pred&& pred, std::vector<Item*>& out) {
        const auto kept = std::stable_partition(items_.begin(), items_.end(), [&](Item* i) { return !pred(i); });
        out.insert(out.end(), kept, items_.end());
        items_.erase(kept, items_.end());
    }

    // Adds entries (in order, none of them listed yet) as Insert would add each, walks included.
    void MergeIn(std::vector<Item*>& more) {
        if (more.empty()) return;
        if (walking_ && cursor_ < items_.size()) {
            const auto current = KeyOf{}(*items_[cursor_]);
            cursor_ += static_cast<size_t>(
                std::count_if(more.begin(), more.end(), [&](const Item* i) { return KeyOf{}(*i) < current; }));
        }
        std::vector<Item*> merged;
        merged.reserve(items_.size() + more.size());
        std::merge(items_.begin(), items_.end(), more.begin(), more.end(), std::back_inserter(merged),
                   [](const Item* a, const Item* b) { return KeyOf{}(*a) < KeyOf{}(*b); });
        items_ = std::move(merged);
        more.clear();
    }
    void Clear() { items_.clear(); }
    size_t Size() const { return items_.size(); }

private:
    std::vector<Item*> items_;
    size_t cursor_ = 0;
    bool walking_ = false;
};

}  // namespace rg
