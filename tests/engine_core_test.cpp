// Guarantees of the engine core that the game relies on: step order, destruction, tag
// searches, activity, routines, time scale and scene loads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "FreshContext.h"
#include "LogCapture.h"
#include "platform/Facades.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/ScreenProjection.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"

namespace {

// The log shared by every Probe and read by the tests, one "step name" entry per call in the order
// the calls happen. The engine fixture empties it before each test.
std::vector<std::string> events;

// Writes each of its steps to events and then runs the hook a test has set for it. A copy made by
// Instantiate carries the name and the hooks along, so it logs under the same name as its
// template.
class Probe : public rg::ComponentOf<Probe> {
public:
    explicit Probe(std::string n = "") : name(std::move(n)) {}
    std::string name;
    int updates = 0;
    std::function<void(Probe&)> onStart, onUpdate, onDestroy;

    void Awake() override { events.push_back("awake " + name); }
    void Start() override {
        events.push_back("start " + name);
        if (onStart) onStart(*this);
    }
    void Update() override {
        // Counted before the hook runs, so a hook sees 1 during the first update.
        ++updates;
        events.push_back("update " + name);
        if (onUpdate) onUpdate(*this);
    }
    void OnDestroy() override {
        // Logged ahead of the hook, so whatever the hook adds to events stands after this entry.
        events.push_back("destroy " + name);
        if (onDestroy) onDestroy(*this);
    }
};

class EngineCore : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        engine = std::make_unique<rg::Engine>(fresh.context, rg::MakeBulletPhysics());
    }

    rg::Scene& scene() { return engine->GetScene(); }
    void Frame(float dt = 1.0f / 60) { engine->Frame(dt); }
    // The entries that begin with the prefix, in the order they were logged. rfind from position 0
    // can match only at the start, so "start" finds "start a1" but not an entry with the word
    // further in.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }

    // Declared before the engine, so it is destroyed after it and the context outlives the engine
    // built on it.
    FreshContext fresh;
    std::unique_ptr<rg::Engine> engine;
};

TEST_F(EngineCore, SceneLoadAwakesAllThenStartsInCreationAndComponentOrderBeforeAnyUpdate) {
    rg::Scene::RegisterBuilder("order", [](rg::Scene& s) {
        rg::GameObject& a = s.CreateObject("a");
        a.AddComponent<Probe>("a1");
        a.AddComponent<Probe>("a2");
        s.CreateObject("b").AddComponent<Probe>("b1");
    });
    ASSERT_TRUE(engine->LoadFirstScene("order"));
    Frame();
    // Each step is a whole pass over the scene: a2 and b1 are awake before a1 starts, so a Start
    // may rely on every object the builder made being awake.
    const std::vector<std::string> expected{"awake a1", "awake a2",  "awake b1",  "start a1", "start a2",
                                            "start b1", "update a1", "update a2", "update b1"};
    EXPECT_EQ(events, expected);
}

TEST_F(EngineCore, InstantiatedCopyAwakesAtOnceAndStartsOnTheNextFrameBeforeItsFirstUpdate) {
    rg::GameObject& templ = scene().CreateObject("template");
    // Keeps the template itself from starting or updating, so the start and update of "copy"
    // expected below can come only from the instance.
    templ.SetActive(false);
    templ.AddComponent<Probe>("copy");
    rg::GameObject& spawner = scene().CreateObject("spawner");
    Probe& s = spawner.AddComponent<Probe>("spawner");
    scene().AwakeAll();
    events.clear();
    s.onUpdate = [&](Probe& self) {
        // Limits the test to one copy; without the check the second frame would make another.
        if (self.updates == 1) {
            rg::Instantiate(templ, nullptr);
            events.push_back("instantiated");
        }
    };
    Frame();
    Frame();
    // The first frame ends with "instantiated": the awake happens inside the Instantiate call, but
    // this frame's starts are already over. In the second frame the copy's start comes before the
    // spawner's update, because starts go ahead of all updates.
    const std::vector<std::string> expected{"start spawner", "update spawner", "awake copy", "instantiated",
                                            "start copy",    "update spawner", "update copy"};
    EXPECT_EQ(events, expected);
}

TEST_F(EngineCore, DestructionTakesEffectAtTheEndOfTheFrameOnceAndAfterADelayOfScaledTime) {
    rg::GameObject& now = scene().CreateObject("now");
    now.tag = "T";
    Probe& p = now.AddComponent<Probe>("now");
    rg::GameObject& later = scene().CreateObject("later");
    later.AddComponent<Probe>("later");
    scene().AwakeAll();
    p.onUpdate = [&](Probe&) {
        rg::Destroy(&now);
        rg::Destroy(&now);  // a repeated request destroys once
        EXPECT_EQ(scene().FindWithTag("T"), &now) << "still there until the end of the frame";
    };
    rg::Destroy(&later, 0.1f);
    Frame();
    EXPECT_EQ(Only("destroy"), std::vector<std::string>{"destroy now"});
    EXPECT_EQ(scene().FindWithTag("T"), nullptr);

    rg::Time::SetTimeScale(0);
    // 20 frames of 1/60 s are about 0.33 s of real frame time, more than three times the delay.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Only("destroy").size(), 1u) << "a delay of scaled time does not run out at time scale 0";
    rg::Time::SetTimeScale(1);
    // With the frame before the pause this makes 5 frames, or 0.083 s of scaled time. The sixth
    // frame below reaches 0.1 s.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(Only("destroy").size(), 1u) << "0.1 s is not over after 5 frames of 1/60 s";
    Frame();
    EXPECT_EQ(Only("destroy"), (std::vector<std::string>{"destroy now", "destroy later"}));
}

TEST_F(EngineCore, AnObjectInItsDestroyedStepIsNoLongerFoundByTag) {
    // Two objects share the tag, so each destroyed step can count the other. If the object being
    // destroyed still counted, the result would be 2 and 1 instead of 1 and 0.
    for (int i = 0; i < 2; ++i) {
        rg::GameObject& o = scene().CreateObject("ball");
        o.tag = "Bola";
        o.AddComponent<Probe>("ball" + std::to_string(i)).onDestroy = [this](Probe&) {
            events.push_back("count " + std::to_string(scene().CountWithTag("Bola")));
        };
    }
    scene().AwakeAll();
    Frame();
    rg::Destroy(scene().FindWithTag("Bola"));
    Frame();
    rg::Destroy(scene().FindWithTag("Bola"));
    Frame();
    EXPECT_EQ(Only("count"), (std::vector<std::string>{"count 1", "count 0"}));
}

// A destroyed step that always asks for one more destruction would never end the frame: the
// sweep gives up after a bounded number of rounds, says so, and finishes the chain later.
TEST_F(EngineCore, EndlessDestructionChainsEndTheFrameWithAWarning) {
    LogCapture log;
    int destroyed = 0;
    rg::GameObject& link = scene().CreateObject("link");  // the template of every link
    Probe& probe = link.AddComponent<Probe>("link");
    // Each copy takes this hook with it, so destroying one link makes the next and asks for its
    // destruction too. The template is not destroyed itself, which keeps it valid as the source of
    // every copy.
    probe.onDestroy = [&](Probe&) {
        ++destroyed;
        rg::Destroy(rg::Instantiate(link));
    };
    scene().AwakeAll();
    // Sets the chain off. Each round of the frame's sweep destroys one link and finds the next one
    // waiting, until round 64; the link left over starts the next frame's 64.
    rg::Destroy(rg::Instantiate(link));
    Frame();
    EXPECT_EQ(destroyed, 64) << "one link per round";
    // An assertion that ends the test, because the next line reads messages[0].
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("gave up after 64 rounds"), std::string::npos) << log.messages[0];
    Frame();
    EXPECT_EQ(destroyed, 128) << "the chain goes on in the next frame";
    // The hooks refer to the local counter, while the engine belongs to the fixture and is
    // destroyed only after the test body has ended.
    for (const auto& o : scene().Objects())  // the last link outlives this test's chain
        if (auto* probe = o->GetComponent<Probe>()) probe->onDestroy = nullptr;
}

TEST_F(EngineCore, InactiveObjectsAndTheirChildrenAreNeitherUpdatedNorFound) {
    rg::GameObject& parent = scene().CreateObject("parent");
    rg::GameObject& child = scene().CreateObject("child", &parent);
    child.tag = "C";
    Probe& probe = child.AddComponent<Probe>("child");
    scene().AwakeAll();
    Frame();
    // The child's own flag stays on throughout; only its parent decides here whether it is updated
    // and found.
    parent.SetActive(false);
    Frame();
    EXPECT_EQ(probe.updates, 1);
    EXPECT_EQ(scene().FindWithTag("C"), nullptr);
    parent.SetActive(true);
    Frame();
    EXPECT_EQ(probe.updates, 2);
    EXPECT_EQ(scene().FindWithTag("C"), &child);
}

// A component waiting on an inactive object starts in the first start step that finds its object
// active: a later one's in the same walk when an earlier start step activates it.
TEST_F(EngineCore, WaitingStartsRunOnceTheirObjectIsActiveEvenWhenAStartActivatesIt) {
    // Creation order is the order of the walk, and it matters here: early stands before trigger,
    // late and lateChild after it.
    rg::GameObject& early = scene().CreateObject("early");
    rg::GameObject& trigger = scene().CreateObject("trigger");
    rg::GameObject& late = scene().CreateObject("late");
    rg::GameObject& lateChild = scene().CreateObject("lateChild", &late);
    rg::GameObject& after = scene().CreateObject("after");
    rg::GameObject& outside = scene().CreateObject("outside");
    early.AddComponent<Probe>("early");
    late.AddComponent<Probe>("late");
    lateChild.AddComponent<Probe>("lateChild");
    after.AddComponent<Probe>("after");
    outside.AddComponent<Probe>("outside");
    // lateChild keeps its own flag on and waits only because its parent is off.
    for (rg::GameObject* o : {&early, &late, &outside}) o->SetActive(false);
    scene().AwakeAll();
    Frame();
    Frame();
    // One entry after two frames: a start is not repeated, and the inactive objects have none yet.
    EXPECT_EQ(Only("start"), (std::vector<std::string>{"start after"}));

    events.clear();
    trigger.AddComponent<Probe>("trigger").onStart = [&](Probe&) {
        early.SetActive(true);  // passed by this walk already
        late.SetActive(true);
    };
    // Called again for the component added to trigger since the first call.
    scene().AwakeAll();
    Frame();
    // The walk is at trigger when both flags go on. late and its child lie ahead and start in this
    // frame; early lies behind and has to wait for the next.
    EXPECT_EQ(Only("start"), (std::vector<std::string>{"start trigger", "start late", "start lateChild"}));
    events.clear();
    Frame();
    EXPECT_EQ(Only("start"), (std::vector<std::string>{"start early"}));
    events.clear();
    Frame();
    // This object has waited through five frames by now, and its start is still due.
    outside.SetActive(true);
    Frame();
    EXPECT_EQ(Only("start"), (std::vector<std::string>{"start outside"}));
}

TEST_F(EngineCore, ActivityFollowsReparentingAndFlagsOfAncestorsOnceItWasRead) {
    rg::GameObject& shown = scene().CreateObject("shown");
    rg::GameObject& hidden = scene().CreateObject("hidden");
    rg::GameObject& middle = scene().CreateObject("middle", &hidden);
    rg::GameObject& child = scene().CreateObject("child", &shown);
    Probe& probe = child.AddComponent<Probe>("child");
    hidden.SetActive(false);
    scene().AwakeAll();
    Frame();
    // Both answers are read before the tree changes, so an answer remembered from here would show
    // up as wrong in the checks that follow.
    ASSERT_TRUE(child.ActiveInHierarchy());
    ASSERT_FALSE(middle.ActiveInHierarchy());

    // The child now hangs below middle, which hangs below the inactive hidden, so it turns
    // inactive with no flag of its own changed.
    child.transform.SetParent(&middle);
    EXPECT_FALSE(child.ActiveInHierarchy());
    Frame();
    EXPECT_EQ(probe.updates, 1);
    // A flag two levels up has to reach the child, although neither the child nor its direct
    // parent is touched.
    hidden.SetActive(true);
    EXPECT_TRUE(child.ActiveInHierarchy());
    middle.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    child.transform.SetParent(nullptr);
    EXPECT_TRUE(child.ActiveInHierarchy());
    Frame();
    // One update from the first frame and one from the last; the frame spent below an inactive
    // ancestor added none.
    EXPECT_EQ(probe.updates, 2);
}

// A frame step declared by a base class runs for its subclasses; routines run on components
// whatever steps they declare.
class SteppingBase : public rg::ComponentOf<SteppingBase> {
public:
    int updates = 0;
    void Update() override { ++updates; }
};
// Declares no Update of its own. Its base is named as the second argument of ComponentOf, and the
// inherited step has to run all the same.
class SteppingDerived : public rg::ComponentOf<SteppingDerived, SteppingBase> {};
class Quiet : public rg::ComponentOf<Quiet> {};

// Has no end of its own and stops with its component. It counts after each wait, so the number is
// that of the frames that resumed it, not of its start. The counter is held by reference and must
// live as long as frames are run.
rg::Routine CountFrames(int& frames) {
    for (;;) {
        co_await rg::NextFrame{};
        ++frames;
    }
}

TEST_F(EngineCore, StepsDeclaredByABaseClassAndRoutinesOfComponentsWithoutStepsRun) {
    rg::GameObject& o = scene().CreateObject("o");
    SteppingDerived& derived = o.AddComponent<SteppingDerived>();
    Quiet& quiet = o.AddComponent<Quiet>();
    scene().AwakeAll();
    int frames = 0;
    quiet.StartRoutine(CountFrames(frames));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(derived.updates, 3);
    EXPECT_EQ(frames, 3);
    // Counts as started even though the class declares no Start.
    EXPECT_TRUE(quiet.HasStarted());
}

// The mark is taken by value because a coroutine keeps its parameters across the wait. A reference
// would point at the caller's temporary string, gone by the time the routine resumes.
rg::Routine WaitThenMark(float seconds, std::string mark) {
    co_await rg::WaitForSeconds{seconds};
    events.push_back(mark);
}

TEST_F(EngineCore, RoutinesWaitScaledTimeStandStillAtTimeScaleZeroAndEndWithTheirComponent) {
    rg::GameObject& o = scene().CreateObject("o");
    Probe& p = o.AddComponent<Probe>("o");
    scene().AwakeAll();
    Frame();
    p.StartRoutine(WaitThenMark(0, "zero"));
    p.StartRoutine(WaitThenMark(0.5f, "half"));
    EXPECT_TRUE(Only("zero").empty()) << "a wait of 0 ends on the next frame, not at once";
    Frame();
    EXPECT_EQ(Only("zero").size(), 1u);
    rg::Time::SetTimeScale(0);
    // 60 frames are a full second of real frame time, twice the wait, yet none of it counts.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_TRUE(Only("half").empty());
    rg::Time::SetTimeScale(1);
    // With the one frame run before the pause this makes 32 frames, about 0.53 s of scaled time, a
    // little over the wait of 0.5 s so that rounding does not decide the result.
    for (int i = 0; i < 31; ++i) Frame();
    EXPECT_EQ(Only("half").size(), 1u);

    p.StartRoutine(WaitThenMark(0.1f, "never"));
    rg::Destroy(&o);
    // The object goes at the end of the first of these frames, 1/60 s into a wait of 0.1 s. The 20
    // frames last about 0.33 s, so a routine that outlived its component would have left its mark.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(Only("never").empty());
}

TEST_F(EngineCore, SceneLoadDestroysEveryObjectWithoutDestroyedStepsKeepsTheTimeScaleAndBuildsAnew) {
    // Numbers the objects by build, so x1 of the old scene and x2 of the new one can be told apart
    // in events.
    int builds = 0;
    rg::Scene::RegisterBuilder("reload", [&builds](rg::Scene& s) {
        ++builds;
        s.CreateObject("x").AddComponent<Probe>("x" + std::to_string(builds));
    });
    ASSERT_TRUE(engine->LoadFirstScene("reload"));
    // Made by the test and not by the builder: the load has to remove such an object as well.
    rg::GameObject& extra = scene().CreateObject("extra");
    extra.AddComponent<Probe>("extra");
    scene().AwakeAll();
    Frame();
    rg::Time::SetTimeScale(0);
    scene().LoadScene("reload");
    EXPECT_EQ(scene().Objects().size(), 2u) << "a load is a request for the end of the frame";
    Frame();
    EXPECT_EQ(builds, 2);
    ASSERT_EQ(scene().Objects().size(), 1u);
    EXPECT_TRUE(Only("destroy").empty());
    EXPECT_EQ(rg::Time::timeScale(), 0.0f);
    events.clear();
    Frame();
    // The awake of x2 belongs to the frame that did the load and was cleared with it. Starts and
    // updates run even though the time scale is still 0.
    EXPECT_EQ(events, (std::vector<std::string>{"start x2", "update x2"}));
}

TEST_F(EngineCore, TemplateCopiesKeepTheirHierarchyAndRemapInternalReferences) {
    // Holds a pointer into its own template. The map leads from each original to its copy; a
    // pointer not found in it is left as it was, so references to objects outside the template
    // keep their target.
    struct Holder : rg::ComponentOf<Holder> {
        rg::GameObject* piece = nullptr;
        void RemapReferences(const rg::CloneMap& map) override {
            if (auto it = map.find(piece); it != map.end()) piece = it->second;
        }
    };
    rg::GameObject& templ = scene().CreateObject("t");
    templ.SetActive(false);
    rg::GameObject& piece = scene().CreateObject("piece", &templ);
    piece.transform.localPosition = {1, 2, 3};
    templ.AddComponent<Holder>().piece = &piece;
    rg::GameObject* copy = scene().Instantiate(templ);
    ASSERT_EQ(copy->transform.Children().size(), 1u);
    // The template's inactive flag is not passed on to the copy's root.
    EXPECT_TRUE(copy->ActiveInHierarchy());
    // Without the remapping the copy would still point at the template's own piece.
    EXPECT_EQ(copy->GetComponent<Holder>()->piece, copy->transform.Children()[0]);
    EXPECT_EQ(copy->transform.Children()[0]->transform.localPosition, glm::vec3(1, 2, 3));
}

// A child's world position is its parent's matrix times its local position, bit for bit, also
// where a container at rest lets the matrix be skipped: zero signs, tiny and huge values,
// infinities, and parents that are moved, turned, scaled or nested.
TEST_F(EngineCore, WorldPositionsAreTheParentsMatrixTimesTheLocalPositionBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const glm::vec3 locals[] = {
        {1.5f, 2.25f, -3}, {-0.0f, 0.0f, -0.0f}, {1e-40f, -1e30f, 7}, {inf, 1, 2}, {1, -inf, 0}};
    struct Parent {
        glm::vec3 position, scale;
        float degrees;
        bool nested;
    };
    // At rest, at negative zero, nested in a parent at rest, moved, turned and scaled: the first
    // three put a container at rest to the test, and the others need the matrix.
    const Parent parents[] = {{{0, 0, 0}, {1, 1, 1}, 0, false},  {{-0.0f, 0, -0.0f}, {1, 1, 1}, 0, false},
                              {{0, 0, 0}, {1, 1, 1}, 0, true},   {{2, 0, -1}, {1, 1, 1}, 0, false},
                              {{0, 0, 0}, {1, 1, 1}, 90, false}, {{0, 0, 0}, {2, 1, 1}, 0, false}};
    for (const Parent& pp : parents) {
        rg::GameObject& root = scene().CreateObject("root");
        rg::GameObject& parent = scene().CreateObject("parent", pp.nested ? &root : nullptr);
        parent.transform.localPosition = pp.position;
        parent.transform.localScale = pp.scale;
        // Skipped for 0 degrees, so an unturned parent keeps its rotation exactly as it was
        // created.
        if (pp.degrees != 0) parent.transform.Rotate({0, 1, 0}, pp.degrees);
        rg::GameObject& child = scene().CreateObject("child", &parent);
        for (const glm::vec3& local : locals) {
            child.transform.localPosition = local;
            // The reference goes through the full product. Infinity times a 0 in the matrix is
            // NaN, so the local position (inf, 1, 2) gives NaN on the y axis even below a parent
            // at rest, and Position has to give the same.
            const glm::vec3 expected(parent.transform.LocalToWorld() * glm::vec4(local, 1.0f));
            const glm::vec3 got = child.transform.Position();
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(testing::Message() << "parent at " << pp.position.x << " turned " << pp.degrees
                                                << " nested " << pp.nested << ", local " << local[i] << ", axis " << i);
                // NaN is not equal to itself, so it is compared by kind here and left out of the
                // value checks.
                EXPECT_EQ(std::isnan(got[i]), std::isnan(expected[i]));
                if (!std::isnan(expected[i])) {
                    EXPECT_EQ(got[i], expected[i]);
                    // -0.0 and 0.0 compare as equal, so the sign needs a check of its own. A local
                    // -0.0 below a parent at +0.0 becomes +0.0 in the sum.
                    EXPECT_EQ(std::signbit(got[i]), std::signbit(expected[i]));
                }
            }
        }
    }
}

// Lookups by type find a component as its own class or as any of its bases, in component
// order, and agree with what a dynamic_cast says of every component.
TEST_F(EngineCore, ComponentLookupsFindClassesAndBasesInOrderAsADynamicCastWould) {
    rg::GameObject& parent = scene().CreateObject("parent");
    parent.AddComponent<rg::Rigidbody>();
    // Added before the box, which makes it the first match when the lookup asks for their common
    // base.
    auto& sphere = parent.AddComponent<rg::SphereCollider>();
    auto& box = parent.AddComponent<rg::BoxCollider>();
    auto& probe = parent.AddComponent<Probe>("p");
    rg::GameObject& child = scene().CreateObject("child", &parent);
    auto& childBox = child.AddComponent<rg::BoxCollider>();

    EXPECT_EQ(parent.GetComponent<rg::Collider>(), &sphere) << "the first collider, found as its base";
    EXPECT_EQ(parent.GetComponent<rg::BoxCollider>(), &box);
    EXPECT_EQ(parent.GetComponent<Probe>(), &probe);
    EXPECT_EQ(parent.GetComponent<rg::Camera>(), nullptr);
    EXPECT_EQ(child.GetComponent<rg::SphereCollider>(), nullptr);
    std::vector<rg::Collider*> colliders;
    // The parent's own components come first in their order, then those of the child.
    parent.GetComponentsInChildren(colliders);
    EXPECT_EQ(colliders, (std::vector<rg::Collider*>{&sphere, &box, &childBox}));
    EXPECT_EQ(scene().FindObjectsOfType<rg::BoxCollider>(), (std::vector<rg::BoxCollider*>{&box, &childBox}));

    // Compares every component with every class listed, so lookups that must find nothing are
    // checked along with those that must find something.
    for (const rg::GameObject* o : {&parent, &child})
        for (const auto& c : o->Components()) {
            rg::Component* component = c.get();
            EXPECT_EQ(component->As<rg::Component>(), dynamic_cast<rg::Component*>(component));
            EXPECT_EQ(component->As<rg::Collider>(), dynamic_cast<rg::Collider*>(component));
            EXPECT_EQ(component->As<rg::BoxCollider>(), dynamic_cast<rg::BoxCollider*>(component));
            EXPECT_EQ(component->As<rg::SphereCollider>(), dynamic_cast<rg::SphereCollider*>(component));
            EXPECT_EQ(component->As<rg::Rigidbody>(), dynamic_cast<rg::Rigidbody*>(component));
            EXPECT_EQ(component->As<Probe>(), dynamic_cast<Probe*>(component));
        }
}

// More classes than an object's mask of kinds has bits: classes share bits, and a lookup must still
// find exactly the components an object has.
template <int N>
class Numbered : public rg::ComponentOf<Numbered<N>> {};

// Gives object i the kinds i and i + 1, wrapping round at the end, then asks each object for every
// kind. With 70 kinds, object 0 holds 0 and 1 and object 69 holds 69 and 0; kind 0 gets there
// through (0 + 70 - 1) % 70 = 69.
template <int... N>
void ExpectLookupsOfManyKinds(rg::Scene& scene, std::integer_sequence<int, N...>) {
    constexpr int kinds = sizeof...(N);
    std::vector<rg::GameObject*> objects;
    for (int i = 0; i < kinds; ++i) objects.push_back(&scene.CreateObject("o" + std::to_string(i)));
    // Object i holds kinds i and i + 1 (of kinds): each kind sits on two objects.
    (objects[N]->AddComponent<Numbered<N>>(), ...);
    (objects[(N + kinds - 1) % kinds]->AddComponent<Numbered<N>>(), ...);
    for (int i = 0; i < kinds; ++i) {
        const rg::GameObject& o = *objects[static_cast<size_t>(i)];
        // One answer per kind, with the index equal to the kind's number. Kinds that share a bit
        // but are not on the object have to come out false.
        const std::vector<bool> found{(o.GetComponent<Numbered<N>>() != nullptr)...};
        for (int k = 0; k < kinds; ++k)
            EXPECT_EQ(found[static_cast<size_t>(k)], k == i || k == (i + 1) % kinds)
                << "object " << i << ", kind " << k;
    }
}

TEST_F(EngineCore, LookupsOfMoreKindsThanAMaskHoldsFindWhatEachObjectHas) {
    ExpectLookupsOfManyKinds(scene(), std::make_integer_sequence<int, 70>{});
}

// The cached walks of the object tree: the UI's draw order (a depth-first walk of the elements
// shown) and the front camera (the active one that draws objects with the highest depth, the
// later one of equal depth).
TEST_F(EngineCore, TheUiDrawOrderAndTheFrontCameraFollowEveryChangeOfTheTree) {
    rg::Scene& s = scene();
    using Names = std::vector<std::string>;
    // Asks for the order anew at each call, so every check sees the tree as the last change left
    // it.
    const auto drawn = [&] {
        Names out;
        for (const rg::GameObject* o : rg::UiSystem::DrawOrder(s)) out.push_back(o->name);
        return out;
    };
    const auto element = [&](const char* name, rg::GameObject* parent) -> rg::GameObject& {
        rg::GameObject& o = s.CreateObject(name, parent);
        o.AddComponent<rg::RectTransform>();
        return o;
    };
    rg::GameObject& a = element("a", nullptr);
    // Not an element at first: it is missing from the list, but the walk still goes through it to
    // reach b.
    rg::GameObject& plain = s.CreateObject("plain");
    rg::GameObject& b = element("b", &plain);
    rg::GameObject& a1 = element("a1", &a);
    EXPECT_EQ(drawn(), (Names{"a", "a1", "b"}));
    a1.transform.SetParent(&plain, false);
    EXPECT_EQ(drawn(), (Names{"a", "b", "a1"})) << "re-parented after its new siblings";
    plain.AddComponent<rg::RectTransform>();
    EXPECT_EQ(drawn(), (Names{"a", "plain", "b", "a1"})) << "an object that became an element";
    // One axis at 0 is enough to hide the object, and its children go with it although their own
    // scale is unchanged.
    plain.transform.localScale.x = 0;
    EXPECT_EQ(drawn(), (Names{"a"})) << "scaled to 0 with its children";
    plain.transform.localScale.x = 1;
    b.SetActive(false);
    EXPECT_EQ(drawn(), (Names{"a", "plain", "a1"}));
    // a1 was moved below plain earlier, so it survives the destruction of its first parent.
    rg::Destroy(&a);
    Frame();
    element("c", nullptr);
    EXPECT_EQ(drawn(), (Names{"plain", "a1", "c"})) << "after the removal, with a new element";

    const auto camera = [&](rg::GameObject& o, int depth) -> rg::Camera& {
        rg::Camera& c = o.AddComponent<rg::Camera>();
        c.depth = depth;
        return c;
    };
    EXPECT_EQ(rg::FrontCamera(s), nullptr);
    rg::GameObject& first = s.CreateObject("first");
    rg::Camera& front = camera(first, 0);
    // Has the higher depth but sits on b, which was made inactive above, so it cannot win yet.
    rg::Camera& later = camera(b, 1);  // on an object made before the first camera's
    EXPECT_EQ(rg::FrontCamera(s), &front) << "its object is inactive";
    b.SetActive(true);
    EXPECT_EQ(rg::FrontCamera(s), &later);
    // Still active and still the highest in depth, but no longer a candidate.
    later.drawsObjects = false;
    EXPECT_EQ(rg::FrontCamera(s), &front);
    rg::Camera& tie = camera(s.CreateObject("tie"), 0);
    EXPECT_EQ(rg::FrontCamera(s), &tie) << "the later of equal depth";
    // With the tie gone the choice must fall back to the older camera and not stay with the
    // destroyed one.
    rg::Destroy(&tie.gameObject());
    Frame();
    EXPECT_EQ(rg::FrontCamera(s), &front);
}

// The component of the first object with the tag that searches see, as FindWithTag finds it.
TEST_F(EngineCore, FindComponentWithTagLooksAtTheFirstActiveTaggedObjectOnly) {
    // Comes first in creation order with the tag searched for and a Probe of its own, so only its
    // inactive state keeps it from being the answer.
    rg::GameObject& hidden = scene().CreateObject("hidden");
    hidden.tag = "GameController";
    hidden.AddComponent<Probe>("hidden");
    hidden.SetActive(false);
    rg::GameObject& bare = scene().CreateObject("bare");
    bare.tag = "Other";
    rg::GameObject& shown = scene().CreateObject("shown");
    shown.tag = "GameController";
    Probe& probe = shown.AddComponent<Probe>("shown");
    // Has a Probe but neither of the tags, so a search that went by the type alone could return
    // it.
    scene().CreateObject("later").AddComponent<Probe>("later");

    EXPECT_EQ(scene().FindComponentWithTag<Probe>("GameController"), &probe);
    EXPECT_EQ(rg::FindComponentWithTag<Probe>("GameController"), &probe) << "the current scene's";
    EXPECT_EQ(scene().FindComponentWithTag<Probe>("Other"), nullptr) << "the tagged object has none";
    EXPECT_EQ(scene().FindComponentWithTag<Probe>("Missing"), nullptr);
    rg::Destroy(&shown);
    Frame();
    // hidden still carries the tag and a Probe, but being inactive it does not step in for the
    // destroyed object.
    EXPECT_EQ(scene().FindComponentWithTag<Probe>("GameController"), nullptr);
}

TEST(RandomConventions, IntegerRangesExcludeTheTopFloatRangesIncludeBothEndsAndASeedRepeats) {
    rg::Random::Seed(7);
    // One flag for each of the values 1 to 5 that Range(1, 6) can give.
    bool seen[5] = {};
    for (int i = 0; i < 2000; ++i) {
        const int v = rg::Random::Range(1, 6);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 6);
        // The two assertions above end the test on a value out of range, so v - 1 stays within 0
        // to 4.
        seen[v - 1] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
    for (int i = 0; i < 2000; ++i) {
        const float f = rg::Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    // An empty integer range gives its lower bound.
    EXPECT_EQ(rg::Random::Range(3, 3), 3);
    rg::Random::Seed(42);
    const int a = rg::Random::Range(0, 1000000);
    const float b = rg::Random::Value();
    rg::Random::Seed(42);
    // Repeated in the same order as after the first seeding, integer and then float: each draw
    // moves the generator on, so only the same sequence of calls gives the same values.
    EXPECT_EQ(rg::Random::Range(0, 1000000), a);
    EXPECT_EQ(rg::Random::Value(), b);
}

}  // namespace

namespace {

// The field is used alone here, with no object or scene around it.
TEST(InputFieldText, LimitCountsCharactersAndNotifiesOnlyOnChange) {
    rg::InputField field;
    field.characterLimit = 3;
    std::vector<std::string> seen;
    field.onValueChanged.AddListener([&seen](const std::string& t) { seen.push_back(t); });
    // The four letters take 8 bytes and are cut to the first three, 6 bytes. A limit counted in
    // bytes would cut ç in half.
    field.SetText("àçñé");  // two bytes each
    // Equal to the text already cut, so the listener is not called; this is why seen holds two
    // entries after three calls.
    field.SetText("àçñ");
    field.SetText("ab");
    EXPECT_EQ(seen, (std::vector<std::string>{"àçñ", "ab"}));
    EXPECT_EQ(field.text(), "ab");
}

}  // namespace
