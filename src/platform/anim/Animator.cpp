/*
 * Advances an animation clip by the frame time, poses the object and its descendants from the
 * clip's keys, and notifies components of the events passed. Play chooses and rewinds the clip;
 * Update then moves time_ and hands the new time to Apply and the interval just covered to
 * FireEvents. current_, time_ and playing_ carry the state between frames.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

#include "platform/Facades.h"
#include "platform/core/GameObject.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/UiComponents.h"

namespace rg {
namespace {

// Walks one path segment per pass: "a/b" looks for a child "a", then for "b" under it. An empty
// path gives the root itself, a missing segment null; among siblings of the same name the first
// wins.
GameObject* FindPath(GameObject& root, std::string_view path) {
    GameObject* node = &root;
    while (node && !path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        GameObject* next = nullptr;
        for (GameObject* child : node->transform.Children())
            if (child->name == part) {
                next = child;
                break;
            }
        node = next;
    }
    return node;
}

glm::vec4 Sample(const std::vector<Keyframe>& keys, float t) {
    if (keys.empty()) return glm::vec4(0);
    // Outside the keys the nearest end value holds; nothing is extrapolated.
    if (t <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const Keyframe& a = keys[i - 1];
            const Keyframe& b = keys[i];
            const float span = b.time - a.time;
            // Keys at 0 and 2 with t = 0.5 give f = 0.25, a quarter of the way from a to b.
            const float f = span > 0 ? (t - a.time) / span : 1.0f;
            return a.value + (b.value - a.value) * f;
        }
    return keys.back().value;
}

void SetColor(GameObject& o, const glm::vec4& v) {
    const Color c{v.x, v.y, v.z, v.w};
    if (auto* text = o.GetComponent<Text>()) text->color = c;
    if (auto* image = o.GetComponent<Image>()) image->color = c;
    if (auto* renderer = o.GetComponent<Renderer>(); renderer && renderer->material)
        renderer->material->SetMainColor(c);
}

}  // namespace

const AnimationClip* Animator::CurrentClip() const { return current_ < clips.size() ? &clips[current_] : nullptr; }

void Animator::Play(const std::string& clip) {
    if (!clip.empty()) {
        auto it = std::find_if(clips.begin(), clips.end(), [&](const AnimationClip& c) { return c.name == clip; });
        // An unknown name leaves the current clip, its time and its playing state untouched.
        if (it == clips.end()) return;
        current_ = static_cast<size_t>(it - clips.begin());
    }
    time_ = 0;
    playing_ = CurrentClip() != nullptr;
    // The first pose shows at once, without waiting for the next Update.
    if (playing_) Apply(clips[current_], 0);
}

void Animator::SetEnabled(bool on) {
    // Only the change from disabled to enabled restarts; enabling an enabled player does not
    // rewind it.
    if (on && !enabled) {
        current_ = 0;
        Play();
    }
    enabled = on;
}

void Animator::Start() {
    if (playOnStart) Play();
}

void Animator::Update() {
    const AnimationClip* clip = CurrentClip();
    if (!playing_ || !clip) return;
    const float from = time_;
    time_ += Time::deltaTime();
    // A looping clip of zero length takes the path below and ends, since fmod by zero gives no
    // usable time.
    if (clip->loop && clip->length > 0) {
        FireEvents(*clip, from, std::min(time_, clip->length));
        // In (0, length], in one step whatever the frame time.
        if (time_ > clip->length) time_ = std::fmod(time_, clip->length);
        if (time_ == 0) time_ = clip->length;
        Apply(*clip, time_);
        return;
    }
    // playing_ is cleared before the events go out, so a component that calls Play from its
    // handler keeps the clip running. The final pose is still applied.
    if (time_ >= clip->length) {
        time_ = clip->length;
        playing_ = false;
    }
    Apply(*clip, time_);
    FireEvents(*clip, from, time_);
}

void Animator::Apply(const AnimationClip& clip, float t) {
    for (const AnimationTrack& track : clip.tracks) {
        // The path is resolved at each call, so a track whose target does not exist is skipped
        // while the others still apply.
        GameObject* target = FindPath(gameObject(), track.target);
        if (!target) continue;
        const glm::vec4 v = Sample(track.keys, t);
        switch (track.property) {
            case AnimatedProperty::LocalPosition: target->transform.localPosition = glm::vec3(v); break;
            case AnimatedProperty::LocalEulerDegrees:
                target->transform.localRotation = glm::quat(glm::radians(glm::vec3(v)));
                break;
            case AnimatedProperty::LocalScale: target->transform.localScale = glm::vec3(v); break;
            case AnimatedProperty::Color: SetColor(*target, v); break;
        }
    }
}

void Animator::FireEvents(const AnimationClip& clip, float from, float to) {
    for (const AnimationEvent& e : clip.events) {
        // The interval is open at its start: going from 0.4 to 0.6, an event at 0.4 belongs to the
        // previous step and one at 0.6 to this one.
        const bool reached = (from < e.time || (from == 0 && e.time == 0)) && e.time <= to;
        if (!reached) continue;
        for (const auto& c : gameObject().Components()) c->OnAnimationEvent(e.operation);
    }
}

}  // namespace rg
