/*
 * Keeps one focused object id over a list of candidates that is rebuilt from the scene whenever it
 * is needed, so no object pointer is held between calls. The candidates come from one pass in
 * drawing order, a hit test at each centre and a sort into reading order. Refresh repairs the
 * focus against that list, and Handle refreshes before it acts on a key, then moves the focus,
 * passes the key to a key target or returns the pressed object. The ids remembered by the last
 * remembering Refresh decide which primary candidates count as new.
 */
#include "platform/ui/UiFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"

namespace rg {
namespace {

// MoveTowards uses it too, as the depth of the row or column an arrow key chooses from.
constexpr float kRowTolerance = 30;  // reference pixels: centres this close in height share a row

// A Button decides alone: one that is not interactable is no candidate, even with an enabled
// KeyTarget on the same object.
bool IsCandidateKind(const GameObject& o) {
    if (const auto* button = o.GetComponent<Button>()) return button->interactable;
    if (o.GetComponent<InputField>()) return true;
    const auto* target = o.GetComponent<KeyTarget>();
    return target && target->enabled;
}

bool IsPrimary(const GameObject& o) {
    if (const auto* button = o.GetComponent<Button>()) return button->primary;
    const auto* target = o.GetComponent<KeyTarget>();
    return target && target->primary;
}

// Wider than IsCandidateKind, because a disabled button or a raycast image is no candidate but
// still covers what lies beneath it.
bool TakesTouches(const GameObject& o) {
    if (o.GetComponent<Button>() || o.GetComponent<PointerArea>() || o.GetComponent<InputField>() ||
        o.GetComponent<KeyTarget>())
        return true;
    if (const Text* text = o.GetComponent<Text>(); text && text->scrollable) return true;
    const Image* image = o.GetComponent<Image>();
    return image && image->raycastTarget;
}

// An object counts as within itself; a null ancestor gives false.
bool IsWithin(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->transform.Parent())
        if (o == ancestor) return true;
    return false;
}

// The elements that take touches, in drawing order (the topmost last).
struct Toucher {
    GameObject* o;
    UiRect rect;
};
// `modal`, when given, receives the topmost open panel that keeps the focus inside it (or null).
std::vector<Toucher> Touchers(const Scene& scene, const GameObject** modal = nullptr) {
    const std::vector<GameObject*> shown = UiSystem::DrawOrder(scene);
    std::vector<Toucher> out;
    out.reserve(shown.size());
    if (modal) *modal = nullptr;
    for (GameObject* o : shown) {
        const RectTransform* rt = o->GetComponent<RectTransform>();
        // Later elements are drawn on top, so the last modal one wins. It counts even if it takes
        // no touches itself.
        if (modal && rt->modal) *modal = o;
        if (TakesTouches(*o)) out.push_back({o, rt->rect});
    }
    return out;
}

// Whether a touch at the centre of `o` would reach it (or one of its children).
bool Reachable(const std::vector<Toucher>& touchers, const GameObject& o, const UiRect& r) {
    // Searched from the topmost down, and the first rectangle under the point decides. A raycast
    // image that is a child of the button still counts as the button; an unrelated one above it
    // makes the button unreachable.
    for (auto it = touchers.rbegin(); it != touchers.rend(); ++it)
        if (it->rect.Contains(r.CenterX(), r.CenterY())) return IsWithin(it->o, &o);
    return false;
}

const UiRect& RectOf(const GameObject* o) { return o->GetComponent<RectTransform>()->rect; }

// Rows from the top of the screen down, each from left to right.
void SortInReadingOrder(std::vector<GameObject*>& v) {
    // Height and sideways order are sorted in two passes because a single comparison with a
    // tolerance would not be a consistent ordering for the sort.
    std::stable_sort(v.begin(), v.end(),
                     [](GameObject* a, GameObject* b) { return RectOf(a).CenterY() > RectOf(b).CenterY(); });
    // Each centre is compared with the one before it, not with the first of the row, so centres at
    // 500, 475 and 450 form one row although its ends are 50 apart.
    for (size_t start = 0; start < v.size();) {
        size_t end = start + 1;
        while (end < v.size() && RectOf(v[end - 1]).CenterY() - RectOf(v[end]).CenterY() <= kRowTolerance) ++end;
        std::stable_sort(v.begin() + static_cast<long>(start), v.begin() + static_cast<long>(end),
                         [](GameObject* a, GameObject* b) { return RectOf(a).CenterX() < RectOf(b).CenterX(); });
        start = end;
    }
}

GameObject* ById(const std::vector<GameObject*>& v, uint64_t id) {
    for (GameObject* o : v)
        if (o->Id() == id) return o;
    return nullptr;
}

}  // namespace

UiFocus::UiFocus() = default;
UiFocus::~UiFocus() = default;

std::vector<GameObject*> UiFocus::Candidates(const Scene& scene) {
    const GameObject* panel = nullptr;
    const std::vector<Toucher> touchers = Touchers(scene, &panel);
    std::vector<GameObject*> out;
    for (const Toucher& t : touchers)
        if (IsCandidateKind(*t.o) && Reachable(touchers, *t.o, t.rect) && (!panel || IsWithin(t.o, panel)))
            out.push_back(t.o);
    SortInReadingOrder(out);
    return out;
}

// Left in drawing order, and an open modal panel does not narrow the result.
std::vector<GameObject*> UiFocus::ScrollableLabels(const Scene& scene) {
    const std::vector<Toucher> touchers = Touchers(scene);
    std::vector<GameObject*> out;
    for (const Toucher& t : touchers)
        if (const Text* text = t.o->GetComponent<Text>(); text && text->scrollable && Reachable(touchers, *t.o, t.rect))
            out.push_back(t.o);
    return out;
}

void UiFocus::Refresh(const Scene& scene, bool remember) {
    const std::vector<GameObject*> candidates = Candidates(scene);
    GameObject* appeared = nullptr;
    GameObject* primary = nullptr;
    for (GameObject* o : candidates) {
        if (!IsPrimary(*o)) continue;
        if (!primary) primary = o;
        // Only the id is compared, so a candidate that was already listed and then turns primary
        // is not new.
        const bool isNew = std::find(lastCandidates_.begin(), lastCandidates_.end(), o->Id()) == lastCandidates_.end();
        if (isNew && !appeared) appeared = o;
    }
    // A field being typed into keeps the focus when a primary button appears beside it (Save,
    // once the name is valid).
    const GameObject* current = ById(candidates, focused_);
    if (appeared && !(current && current->GetComponent<InputField>())) focused_ = appeared->Id();
    else if (!current) focused_ = primary ? primary->Id() : candidates.empty() ? 0 : candidates.front()->Id();
    // Without remembering, a primary candidate that is new now still counts as new at the next
    // refresh.
    if (!remember) return;
    lastCandidates_.clear();
    for (GameObject* o : candidates) lastCandidates_.push_back(o->Id());
}

GameObject* UiFocus::Handle(const Scene& scene, NavKey key) {
    // The key must act on a current candidate; after this, the focus is missing only when there
    // are no candidates.
    Refresh(scene, false);
    const std::vector<GameObject*> candidates = Candidates(scene);
    GameObject* focused = ById(candidates, focused_);
    // Handled before the key target gets a look, so Next and Previous can always leave one.
    if (key == NavKey::Next || key == NavKey::Previous) {
        MoveInOrder(candidates, key == NavKey::Next ? 1 : -1);
        return nullptr;
    }
    if (key == NavKey::Pause) return nullptr;
    // A key target takes the arrows and Press itself, so these neither move the focus nor return
    // an object.
    if (focused)
        if (auto* target = focused->GetComponent<KeyTarget>()) {
            target->onKey.Invoke(key);
            return nullptr;
        }
    // Heights grow upwards, hence +1 for Up.
    switch (key) {
        case NavKey::Up: MoveTowards(candidates, 0, 1); break;
        case NavKey::Down: MoveTowards(candidates, 0, -1); break;
        case NavKey::Left: MoveTowards(candidates, -1, 0); break;
        case NavKey::Right: MoveTowards(candidates, 1, 0); break;
        case NavKey::Press: return focused;
        default: break;
    }
    return nullptr;
}

// Searches the whole scene rather than the candidates, so the result may be an object that can no
// longer take the focus.
GameObject* UiFocus::Focused(const Scene& scene) const {
    for (const auto& o : scene.Objects())
        if (o->Id() == focused_) return o.get();
    return nullptr;
}

void UiFocus::Reset() {
    focused_ = 0;
    // With nothing remembered, every primary candidate is new to the next Refresh.
    lastCandidates_.clear();
}

void UiFocus::MoveInOrder(const std::vector<GameObject*>& candidates, int step) {
    if (candidates.empty()) return;
    const auto n = static_cast<long>(candidates.size());
    long at = -1;
    for (long i = 0; i < n; ++i)
        if (candidates[static_cast<size_t>(i)]->Id() == focused_) at = i;
    // A focus outside the list enters at the first or last candidate. The second "+ n" is needed
    // because % keeps the sign: from 0 of 4 with step -1, -1 % 4 is -1, and adding 4 gives 3.
    const long next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    focused_ = candidates[static_cast<size_t>(next)]->Id();
}

// The next row (or column) of controls in the direction (dx, dy), and in it the control nearest
// sideways. Controls within 45 degrees of the direction come first, then those within about 63
// (sideways at most twice as far as ahead); Left never lands on a control far below.
void UiFocus::MoveTowards(const std::vector<GameObject*>& candidates, float dx, float dy) {
    GameObject* from = ById(candidates, focused_);
    if (!from) {
        MoveInOrder(candidates, 1);
        return;
    }
    const float fx = RectOf(from).CenterX(), fy = RectOf(from).CenterY();
    struct Option {
        GameObject* o;
        float ahead, aside;
    };
    std::vector<Option> options;
    for (GameObject* o : candidates) {
        const float ox = RectOf(o).CenterX() - fx, oy = RectOf(o).CenterY() - fy;
        // For Right, an offset of (100, -40) gives 100 ahead and 40 aside.
        const Option option{o, ox * dx + oy * dy, std::fabs(ox * dy - oy * dx)};
        // Controls level with the focus or behind it drop out here.
        if (o != from && option.ahead > 1.0f) options.push_back(option);
    }
    // The wider cone is tried only when the narrow one holds nothing; if both are empty the focus
    // stays put.
    for (const float cone : {1.0f, 2.0f}) {
        float nearest = std::numeric_limits<float>::max();
        for (const Option& option : options)
            if (option.aside <= cone * option.ahead) nearest = std::min(nearest, option.ahead);
        // With options 100 ahead and 50 aside, and 120 ahead and 5 aside, nearest is 100; both lie
        // within 130, so the second wins. On a tie the earlier in reading order stays.
        const Option* best = nullptr;
        for (const Option& option : options)
            if (option.aside <= cone * option.ahead && option.ahead <= nearest + kRowTolerance &&
                (!best || option.aside < best->aside))
                best = &option;
        if (best) {
            focused_ = best->o->Id();
            return;
        }
    }
}

}  // namespace rg
