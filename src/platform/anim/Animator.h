#pragma once
// The animation player: clips that move, turn, scale or recolour an object or its descendants
// over scaled time, and events that call an operation on the animated object's components.
// Enabling a disabled player starts its default clip from the beginning.
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/Component.h"

namespace rg {

enum class AnimatedProperty { LocalPosition, LocalEulerDegrees, LocalScale, Color };

struct Keyframe {
    float time;
    glm::vec4 value;  // xyz for vectors, rgba for colours
};

struct AnimationTrack {
    std::string target;  // child path from the animated object ("" is the object, "a/b" nested)
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    std::vector<Keyframe> keys;  // sorted by time; values between keys are linear
};

struct AnimationEvent {
    float time;
    std::string operation;  // delivered to OnAnimationEvent of the object's components
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
};

class Animator : public ComponentOf<Animator> {
public:
    std::vector<AnimationClip> clips;  // the first clip is the default state
    bool playOnStart = true;

    // Plays the named clip from its beginning; an empty name replays the current clip.
    void Play(const std::string& clip = "");
    void SetEnabled(bool on);
    bool IsEnabled() const { return enabled; }
    bool IsPlaying() const { return playing_; }
    float ClipTime() const { return time_; }
    const AnimationClip* CurrentClip() const;

    void Start() override;
    void Update() override;

private:
    void Apply(const AnimationClip& clip, float t);
    void FireEvents(const AnimationClip& clip, float from, float to);
    size_t current_ = 0;
    float time_ = 0;
    bool playing_ = false;
};

}  // namespace rg
