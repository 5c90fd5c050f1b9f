#pragma once
// The keyboard and controller focus over the open screen. The candidates are the visible,
// interactable buttons, input fields and enabled key targets that a touch at their centre would
// reach (so nothing under an open panel), in reading order: rows from the top, left to right.
// Tab walks that order round; an arrow moves to the nearest candidate in its direction. When a
// primary candidate appears (its screen opened) it takes the focus, unless the focus is on an
// input field that is still a candidate; a focus that is no longer a candidate goes to the primary
// one, else to the first. While a panel marked modal is open, only its controls are candidates.
//
// The focus is shown from the first navigation key on and hidden by the first pointer press.
#include <cstdint>
#include <vector>

#include "platform/Facades.h"

namespace rg {

class GameObject;
class Scene;

class UiFocus {
public:
    UiFocus();
    ~UiFocus();
    UiFocus(const UiFocus&) = delete;
    UiFocus& operator=(const UiFocus&) = delete;

    static std::vector<GameObject*> Candidates(const Scene& scene);
    // The scrollable labels of the open screen (that a touch at their centre would reach).
    static std::vector<GameObject*> ScrollableLabels(const Scene& scene);

    // Keeps the focus on a candidate, handing it to a primary one that has appeared since the
    // last refresh that remembered the candidates (the end of each frame does).
    void Refresh(const Scene& scene, bool remember = true);
    // Moves the focus for a navigation key. Returns the object the key presses (a button or input
    // field holding the focus, for Press), or null. Keys for a focused key target go to its onKey.
    GameObject* Handle(const Scene& scene, NavKey key);

    void SetShown(bool shown) { shown_ = shown; }
    bool Shown() const { return shown_; }
    GameObject* Focused(const Scene& scene) const;
    uint64_t FocusedId() const { return focused_; }
    // Forgets the focus (a new scene); whether it is shown stays.
    void Reset();

private:
    void MoveInOrder(const std::vector<GameObject*>& candidates, int step);
    void MoveTowards(const std::vector<GameObject*>& candidates, float dx, float dy);

    uint64_t focused_ = 0;
    std::vector<uint64_t> lastCandidates_;
    bool shown_ = false;
};

}  // namespace rg
