#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/Tweens.h"
#include "game/cable/Cable.h"
#include "game/flow/GameStateManager.h"
#include "game/interactables/Chargeable.h"
#include "game/player/PlayerController.h"
#include "support/MathExpect.h"
#include "support/WorldFixture.h"

using engine::LogLevel;
using engine::Quaternion;
using engine::Ref;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;
using testing_support::ExpectNear;

namespace {

class CableTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        delta = 1.0 / 60.0;
        fragmentTemplate = &Create("Fragment");
        fragmentTemplate->transform().SetPosition({5, 5, 5});
    }

    /// A plug at `at` turned by `yaw` degrees carrying a cable of `count` fragments. The plug
    /// is made inactive so the cable's fields are set before its creation runs. Its
    /// controller is switched off: the cable only reads its flag.
    Cable& MakeCable(int count, Vector3 at = {0, 0, 0}, float yaw = 0.0f, float pitch = 0.0f) {
        plug = &Create("Plug");
        plug->SetActive(false);
        plug->transform().SetPosition(at);
        plug->transform().SetEulerAngles({pitch, yaw, 0});
        controller = plug->AddComponent<PlayerController>().Get();
        controller->SetEnabled(false);
        Cable& made = *plug->AddComponent<Cable>();
        made.fragmentCount = count;
        made.fragmentTemplate = fragmentTemplate;
        SetField(made, "_playerController", Ref<PlayerController>(controller));
        made.OnNewFragmentAdded.AddListener(
            engine::Delegate<SceneObject*>::From([this, &made](SceneObject* added) {
                addedLocalPositions.push_back(added->transform().LocalPosition());
                lengthsWhenAdded.push_back(made.FragmentsLinked().size());
            }));
        made.OnFragmentsFinished.AddListener(
            engine::Delegate<>::From([this] { ++fragmentsFinished; }));
        cable = &made;
        plug->SetActive(true);
        return made;
    }

    template <class V>
    static void SetField(Cable& target, const char* name, V value) {
        *static_cast<V*>(engine::TypeOf<Cable>().FindField(name)->address(target)) = value;
    }

    std::vector<Vector3> Positions() const {
        std::vector<Vector3> positions;
        for (const Ref<SceneObject>& f : cable->FragmentsLinked())
            positions.push_back(f->transform().Position());
        return positions;
    }
    Transform& FragmentAt(size_t index) const { return cable->Fragments().at(index)->transform(); }

    SceneObject* fragmentTemplate = nullptr;
    SceneObject* plug = nullptr;
    PlayerController* controller = nullptr;
    Cable* cable = nullptr;
    std::vector<Vector3> addedLocalPositions;
    std::vector<size_t> lengthsWhenAdded;
    int fragmentsFinished = 0;
};

TEST_F(CableTest, CreationLaysTheFragmentsBehindThePlugAlongItsBackwardAxis) {
    MakeCable(4, {1, 0, 2}, 90.0f);  // facing +X: backward is -X

    // One hook per fragment, raised while the chain grows and before the fragment is moved
    // from the template's own placement.
    EXPECT_EQ(lengthsWhenAdded, (std::vector<size_t>{1, 2, 3, 4}));
    ASSERT_EQ(addedLocalPositions.size(), 4u);
    ExpectNear(addedLocalPositions[0], {0, 0, 0});  // the head snapped to the plug first
    for (size_t i = 1; i < 4; ++i)
        ExpectNear(addedLocalPositions[i], {5, 5, 5});

    std::vector<Vector3> positions = Positions();
    ASSERT_EQ(positions.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        ExpectNear(positions[i], {1.0f - float(i), 0, 2});

    Transform& head = FragmentAt(0);
    EXPECT_EQ(head.Parent(), &plug->transform());
    ExpectNear(head.LocalPosition(), {0, 0, 0});
    ASSERT_TRUE(cable->fragmentsParent);
    Transform& root = *cable->fragmentsParent;
    EXPECT_EQ(root.sceneObject().Name(), "CableFragments");
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(&root.sceneObject().scene(), &plug->scene());
    ExpectNear(root.Position(), {1, 0, 2});
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(FragmentAt(i).Parent(), &root);
}

TEST_F(CableTest, AddingAtThePlugEndSnapsTheNewHeadAndLeavesTheOldOneInPlace) {
    MakeCable(2);
    plug->transform().SetPosition({0, 0, 3});  // the plug moved on; the old head went with it
    Ref<SceneObject> oldHead = cable->Fragments()[0];
    SceneObject* added = cable->AddNewFragmentToFirst();
    ASSERT_NE(added, nullptr);
    std::vector<Ref<SceneObject>> chain = cable->Fragments();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].Get(), added);
    EXPECT_EQ(chain[1], oldHead);
    EXPECT_EQ(added->transform().Parent(), &plug->transform());
    ExpectNear(added->transform().Position(), {0, 0, 3});
    EXPECT_EQ(oldHead->transform().Parent(), cable->fragmentsParent.Get());
    ExpectNear(oldHead->transform().Position(), {0, 0, 3});

    Step(30);  // the old head slides back behind the new one
    EXPECT_LT(oldHead->transform().Position().z, 2.5f);

    SceneObject* tail = cable->AddNewFragmentToLast();
    EXPECT_EQ(cable->Fragments().back().Get(), tail);
    EXPECT_EQ(tail->transform().Parent(), cable->fragmentsParent.Get());
}

TEST_F(CableTest, RemovalDestroysAtOnceAndItsHookStillSeesTheEntry) {
    struct Case {
        const char* name;
        bool fromFirst;
    };
    for (const Case& c : {Case{"plug end", true}, Case{"free end", false}}) {
        RestartWorld();
        fragmentTemplate = &Create("Fragment");
        MakeCable(3);
        std::vector<Ref<SceneObject>> before = cable->Fragments();
        Ref<SceneObject> removed = c.fromFirst ? before.front() : before.back();
        std::vector<size_t> lengthsSeen;
        std::vector<bool> removedAliveSeen;
        cable->OnAnyFragmentRemoved.AddListener(engine::Delegate<>::From([&] {
            lengthsSeen.push_back(cable->FragmentsLinked().size());
            removedAliveSeen.push_back(bool(removed));
        }));
        if (c.fromFirst)
            cable->RemoveFragmentFromFirst();
        else
            cable->RemoveFragmentFromLast();
        EXPECT_FALSE(removed) << c.name;  // destroyed now, not at the end of the frame
        EXPECT_EQ(lengthsSeen, (std::vector<size_t>{3})) << c.name;
        EXPECT_EQ(removedAliveSeen, (std::vector<bool>{false})) << c.name;
        EXPECT_EQ(cable->FragmentsLinked().size(), 2u) << c.name;
        // The new head (or the old one) is at the plug.
        Transform& head = FragmentAt(0);
        EXPECT_EQ(head.Parent(), &plug->transform()) << c.name;
        ExpectNear(head.LocalPosition(), {0, 0, 0});
    }
}

TEST_F(CableTest, RemovingFromAnEmptyChainDoesNothing) {
    MakeCable(0);
    int removals = 0;
    cable->OnAnyFragmentRemoved.AddListener(engine::Delegate<>::From([&] { ++removals; }));
    cable->RemoveFragmentFromFirst();
    cable->RemoveFragmentFromLast();
    EXPECT_EQ(removals, 0);
    EXPECT_TRUE(cable->FragmentsLinked().empty());
}

TEST_F(CableTest, FragmentsIsACopyTheChainDoesNotChangeLater) {
    MakeCable(2);
    std::vector<Ref<SceneObject>> before = cable->Fragments();
    cable->AddNewFragmentToLast();
    std::vector<Ref<SceneObject>> after = cable->Fragments();
    EXPECT_EQ(before.size(), 2u);
    EXPECT_EQ(after.size(), 3u);
}

TEST_F(CableTest, RunningEmptyFinishesOnceAtTheNextFrameStep) {
    struct Case {
        const char* name;
        int count;
        int removals;
    };
    for (const Case& c : {Case{"no fragments at all", 0, 0}, Case{"last one removed", 1, 1}}) {
        RestartWorld();
        fragmentsFinished = 0;
        fragmentTemplate = &Create("Fragment");
        MakeCable(c.count);
        for (int i = 0; i < c.removals; ++i)
            cable->RemoveFragmentFromFirst();
        EXPECT_FALSE(cable->Finished()) << c.name;  // only the frame step checks
        Step(1);
        EXPECT_TRUE(cable->Finished()) << c.name;
        Step(5);
        EXPECT_EQ(fragmentsFinished, 1) << c.name;
        // Adding later works but does not bring the cable back.
        EXPECT_NE(cable->AddNewFragmentToLast(), nullptr);
        Step(2);
        EXPECT_TRUE(cable->Finished()) << c.name;
        EXPECT_EQ(fragmentsFinished, 1) << c.name;
    }
}

TEST_F(CableTest, EmptyingAndRefillingWithinOneFrameDoesNotFinish) {
    MakeCable(1);
    Step(1);
    cable->RemoveFragmentFromFirst();
    cable->AddNewFragmentToFirst();
    Step(3);
    EXPECT_FALSE(cable->Finished());
    EXPECT_EQ(fragmentsFinished, 0);
}

// A phone holder with a level-end phone on it, as the end of a level has it.
struct LevelEnd {
    SceneObject* holder;
    Chargeable* phone;
};

LevelEnd MakeLevelEnd(engine::World& world, bool tagged, bool withChargeable) {
    SceneObject& holder = world.CreateObject("EndPhoneHolder");
    SceneObject& phone = world.CreateObject("EndPhone");
    phone.transform().SetParent(&holder.transform());
    if (tagged) phone.SetTag("LevelEndPhone");
    Chargeable* chargeable = withChargeable ? phone.AddComponent<Chargeable>().Get() : nullptr;
    if (chargeable) chargeable->levelEndPhone = true;
    return {&holder, chargeable};
}

TEST_F(CableTest, RunningOutAfterTheEndZoneTipsTheLevelEndPhoneOverAndWins) {
    struct Case {
        const char* name;
        bool tagged;
        bool withChargeable;
        bool withManager;
        bool tipped;
    };
    const Case cases[] = {
        {"with the phone", true, true, true, true},
        {"no object tagged LevelEndPhone", false, true, true, false},
        {"tagged object without a Chargeable", true, false, true, false},
        // The win is reported missing, and no manager is made for it: one made here, without
        // the level's events, would outlive the level and turn the next level's manager away.
        {"no game state manager", true, true, false, true},
    };
    for (const Case& c : cases) {
        RestartWorld();
        fragmentsFinished = 0;
        fragmentTemplate = &Create("Fragment");
        LevelEnd end = MakeLevelEnd(world(), c.tagged, c.withChargeable);
        Ref<GameStateManager> manager;
        if (c.withManager) manager = Create("GameState").AddComponent<GameStateManager>().Get();
        MakeCable(0);
        controller->firstTrigger = true;
        Step(1);
        EXPECT_TRUE(cable->Finished()) << c.name;
        EXPECT_EQ(fragmentsFinished, 0) << c.name;
        if (c.withManager) {
            ASSERT_TRUE(manager) << c.name;
            EXPECT_TRUE(manager->Won()) << c.name;
        } else {
            EXPECT_EQ(world().FindFirstOfType<GameStateManager>(), nullptr);
            EXPECT_TRUE(log().Contains(
                LogLevel::Error,
                "No GameStateManager in the open scenes: the caller goes on without one"));
        }
        EXPECT_EQ(log().Count(LogLevel::Error), size_t(!c.tipped) + size_t(!c.withManager))
            << c.name;
        Step(60);  // the tip-over takes 0.9 s
        Vector3 tipped = end.holder->transform().Forward();
        ExpectNear(tipped, c.tipped ? Vector3{0, -1, 0} : Vector3{0, 0, 1});
    }
}

TEST_F(CableTest, RunningOutBeforeTheEndZoneRaisesTheHookInstead) {
    auto& manager = *Create("GameState").AddComponent<GameStateManager>();
    MakeCable(0);
    Step(1);
    EXPECT_EQ(fragmentsFinished, 1);
    EXPECT_FALSE(manager.Finished());
}

TEST_F(CableTest, FollowRuleMovesAFractionThatGrowsWithTheOffset) {
    struct Case {
        const char* name;
        float offset;  // along x, away from the rest point
        float moved;   // expected fraction of the offset after one frame at 60 fps
    };
    const Case cases[] = {
        {"0.1 units off", 0.1f, 10.0f * 0.1f / 60.0f},  // about 1.7 %
        {"1 unit off", 1.0f, 10.0f / 60.0f},            // about 17 %
        {"far off: clamped, lands on its place", 20.0f, 1.0f},
    };
    for (const Case& c : cases) {
        RestartWorld();
        fragmentTemplate = &Create("Fragment");
        MakeCable(2);
        Transform& second = FragmentAt(1);
        Vector3 rest{0, 0, -1};
        second.SetPosition(rest + Vector3{c.offset, 0, 0});
        Step(1);
        float remaining = second.Position().x - rest.x;
        EXPECT_NEAR(1.0f - remaining / c.offset, c.moved, 1e-4f) << c.name;
        EXPECT_NEAR(second.Position().z, -1.0f, 1e-5f) << c.name;
    }
}

TEST_F(CableTest, AFragmentTurnsToFaceItsWayToItsPlaceAndOneOnItsPlaceKeepsItsRotation) {
    MakeCable(2);
    Transform& second = FragmentAt(1);
    second.SetPosition({3, 0, -1});  // three units to the side of its place at (0, 0, -1)
    Step(1);
    // It moves toward -x, so it turns toward facing -x (yaw 270) by the same fraction it
    // moves: t = 10 x 3 x (1/60) / 1 = 0.5 of the way from yaw 0, so yaw 315.
    EXPECT_NEAR(second.EulerAngles().y, 315.0f, 0.01f);
    EXPECT_NEAR(second.Position().x, 1.5f, 1e-4f);

    RestartWorld();
    fragmentTemplate = &Create("Fragment");
    MakeCable(2);
    Transform& still = FragmentAt(1);
    Quaternion tilted = engine::EulerToRotation({10, 0, 0});
    still.SetRotation(tilted);
    Vector3 placed = still.Position();
    Step(3);
    ExpectNear(still.Position(), placed, 0.0f);
    EXPECT_TRUE(engine::SameRotation(still.Rotation(), tilted, 0.0f));
}

// The frame step walks in the root's space and carries each new placement on to the next
// fragment; it must give what the follow rule gives one fragment at a time in world space.
TEST_F(CableTest, TheFrameStepMatchesTheFollowRuleFragmentByFragment) {
    struct Case {
        const char* name;
        float yaw;
        float pitch;  // a root that is not upright sees world up turned
    };
    const Case cases[] = {{"upright", 0, 0}, {"turned", 130, 0}, {"pitched", 40, 30}};
    const Vector3 scatter[] = {{0, 0, 0}, {2, 1, 0}, {-1, -2, 3}, {0, 3, 0}, {0.5f, 0, 4}};
    for (const Case& c : cases) {
        RestartWorld();
        fragmentTemplate = &Create("Fragment");
        Cable& walked = MakeCable(5, {1, 2, 3}, c.yaw, c.pitch);
        Cable& stepped = MakeCable(5, {1, 2, 3}, c.yaw, c.pitch);
        stepped.SetEnabled(false);  // stepped by hand below
        auto fragments = [](const Cable& of) {
            std::vector<Transform*> list;
            for (const Ref<SceneObject>& f : of.FragmentsLinked())
                list.push_back(&f->transform());
            return list;
        };
        std::vector<Transform*> a = fragments(walked), b = fragments(stepped);
        for (size_t i = 1; i < a.size(); ++i) {
            a[i]->Translate(scatter[i]);
            b[i]->Translate(scatter[i]);
        }
        for (int frame = 0; frame < 30; ++frame) {
            Vector3 swing{std::sin(float(frame) * 0.7f) * 0.6f, 0.1f, 0.3f};  // keeps it moving
            walked.transform().Translate(swing);
            stepped.transform().Translate(swing);
            Step(1);
            for (size_t i = 1; i < b.size(); ++i)
                stepped.UpdateFragment(*b[i], *b[i - 1]);
        }
        for (size_t i = 1; i < a.size(); ++i) {
            SCOPED_TRACE(std::string(c.name) + ", fragment " + std::to_string(i));
            ExpectNear(a[i]->Position(), b[i]->Position(), 1e-4f);
            ExpectNear(a[i]->Forward(), b[i]->Forward(), 1e-4f);
            ExpectNear(a[i]->Up(), b[i]->Up(), 1e-4f);
        }
    }
}

// Behind a plug that has stopped, the follow rule's facing (the way a fragment last moved)
// would be noise, and the places behind turn with it. At rest each fragment keeps the
// direction of its link, brings it to the rest spacing and faces along it: the chain lies
// still within a second, bent as the plug's path left it, each fragment facing the one
// before it.
TEST_F(CableTest, BehindAPlugAtRestTheChainSettlesWhereItLies) {
    MakeCable(12);
    for (int frame = 0; frame < 90; ++frame) {  // a quarter turn to the right, then a halt
        float yaw = std::min(float(frame), 60.0f) * 1.5f;
        plug->transform().SetEulerAngles({0, yaw, 0});
        plug->transform().Translate(plug->transform().Forward() * 0.1f);
        Step(1);
    }
    plug->transform().Translate(plug->transform().Forward() * 0.1f);
    Step(60);
    std::vector<Vector3> settled = Positions();
    Step(60);
    std::vector<Vector3> positions = Positions();
    const float spacing = glm::length(cable->interval);
    for (size_t i = 1; i < positions.size(); ++i) {
        SCOPED_TRACE("fragment " + std::to_string(i));
        EXPECT_LE(glm::length(positions[i] - settled[i]), 1e-3f);
        Vector3 link = positions[i - 1] - positions[i];
        EXPECT_NEAR(glm::length(link), spacing, 1e-3f);
        ExpectNear(FragmentAt(i).Forward(), glm::normalize(link), 1e-3f);
    }
    // Still bent: the far end runs the way the plug ran before it turned.
    Vector3 tail = glm::normalize(positions[positions.size() - 2] - positions.back());
    EXPECT_LT(glm::dot(tail, plug->transform().Forward()), 0.5f);
}

// A chain left in a zigzag behind a still plug (as a plug jiggled from side to side leaves
// it) straightens its kinks until no link bends by more than 20 degrees from the one before.
TEST_F(CableTest, BehindAPlugAtRestKinksSmoothOut) {
    MakeCable(8);
    Vector3 at{0, 0, 0};
    for (size_t i = 1; i < 8; ++i) {  // links alternately 60 degrees left and right of back
        float side = i % 2 ? 1.0f : -1.0f;
        at += Vector3{side * std::sin(glm::radians(60.0f)), 0, -std::cos(glm::radians(60.0f))};
        FragmentAt(i).SetPosition(at);
    }
    Step(60);
    std::vector<Vector3> positions = Positions();
    Vector3 runs{0, 0, -1};  // straight back from the plug
    for (size_t i = 1; i < positions.size(); ++i) {
        SCOPED_TRACE("fragment " + std::to_string(i));
        Vector3 link = positions[i] - positions[i - 1];
        EXPECT_NEAR(glm::length(link), 1.0f, 1e-3f);
        link = glm::normalize(link);
        EXPECT_GE(glm::dot(link, runs), std::cos(glm::radians(20.5f)));
        runs = link;
    }
}

// Six spacings or more from its place (at 60 fps) t clamps to 1: the fragment lands on its target
// facing the way it came, at any distance the floats hold (the step's arithmetic takes another form
// beyond about 1e9 units, where its squared norms would overflow).
TEST_F(CableTest, AFragmentFarFromItsPlaceLandsOnItInOneFrameAtAnyDistance) {
    for (float distance : {10.0f, 1e5f, 1e10f, 1e15f}) {
        SCOPED_TRACE("distance " + std::to_string(distance));
        RestartWorld();
        fragmentTemplate = &Create("Fragment");
        MakeCable(2);
        Vector3 away = Vector3{2, 1, -2} * (distance / 3.0f);
        Vector3 target{0, 0, -1};
        FragmentAt(1).SetPosition(target + away);
        Step(1);
        Transform& moved = FragmentAt(1);
        Vector3 position = moved.Position();
        Quaternion rotation = moved.Rotation();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(std::isfinite(position[i]));
        EXPECT_NEAR(glm::length(rotation), 1.0f, 1e-5f);
        EXPECT_LE(glm::length(position - target), distance * 1e-6f + 1e-5f);
        ExpectNear(moved.Forward(), -glm::normalize(away), 1e-4f);
    }
}

// A negative rate would make t negative: each frame would push a fragment away from its
// place by a fraction that grows with the distance, until the chain ran off to NaN. Clamped
// at 0 it is a rate of 0: nothing moves or turns, however far off a fragment is.
// A negative rate set in code acts as 0: the fragments do what they do at rate 0 (bit for
// bit), and stay finite, instead of drifting off with a fraction below 0.
TEST_F(CableTest, ANegativeFollowRateSetInCodeActsAsZero) {
    auto play = [&](float rate) {
        RestartWorld();
        fragmentTemplate = &Create("Fragment");
        fragmentTemplate->transform().SetPosition({5, 5, 5});
        MakeCable(4);
        cable->lerpSpeed = rate;
        FragmentAt(1).SetPosition({1, 0, -1});
        FragmentAt(2).SetPosition({-2, 1, -2});
        FragmentAt(3).SetRotation(engine::EulerToRotation({0, 40, 0}));
        Step(120);
        std::vector<Vector3> positions = Positions();
        // The rule one fragment at a time, as the renderers' tests call it, clamps the same way.
        cable->UpdateFragment(FragmentAt(2), FragmentAt(1));
        positions.push_back(FragmentAt(2).Position());
        return positions;
    };
    std::vector<Vector3> atZero = play(0.0f);
    std::vector<Vector3> negative = play(-10.0f);
    ASSERT_EQ(negative.size(), atZero.size());
    for (size_t i = 0; i < negative.size(); ++i) {
        SCOPED_TRACE("fragment " + std::to_string(i));
        EXPECT_TRUE(std::isfinite(negative[i].x) && std::isfinite(negative[i].y) &&
                    std::isfinite(negative[i].z));
        ExpectNear(negative[i], atZero[i], 0.0f);
    }
}

// A file may not set a negative rate at all: the scene is refused, naming the file and field.
TEST_F(CableTest, AFileWithANegativeFollowRateIsRefused) {
    struct Case {
        const char* value;
        const char* error;  // nullptr: loads
    };
    const Case cases[] = {
        {"0", nullptr},
        {"12.5", nullptr},
        {"-1",
         "scenes/Cable.json: (file).objects[0].components[0].fields.lerpSpeed: expected a "
         "number of 0 or more, got -1"},
        {"-0.001", "fields.lerpSpeed: expected a number of 0 or more"},
    };
    for (const Case& c : cases) {
        RestartWorld();
        std::string text =
            std::string(R"({ "objects": [ { "name": "Plug", "components": [ { "type": "Cable", )"
                        R"("fields": { "fragmentCount": 0, "lerpSpeed": )") +
            c.value + " } } ] } ] }";
        engine::SceneHandle scene = OpenSceneFromText("Cable", text);
        if (!c.error) {
            EXPECT_TRUE(scene.IsLoaded()) << c.value;
            continue;
        }
        EXPECT_FALSE(scene.IsLoaded()) << c.value;
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.value;
        const std::string& message = log().Lines().back().message;
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
    }
}

TEST_F(CableTest, AZeroIntervalSetInCodeLogsOnceAndLeavesTheFragmentsWhereTheyAre) {
    MakeCable(3);
    cable->interval = {0, 0, 0};
    FragmentAt(1).SetPosition({4, 0, 0});
    std::vector<Vector3> before = Positions();
    Step(5);
    std::vector<Vector3> after = Positions();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        ExpectNear(after[i], before[i], 0.0f);
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Cable on \"Plug\": interval is zero; the fragments stay where "
                               "they are"));
}

TEST_F(CableTest, MissingReferencesLogOnceAndDoNothing) {
    plug = &Create("Plug");
    plug->SetActive(false);
    Cable& bare = *plug->AddComponent<Cable>();  // no template, no controller
    plug->SetActive(true);
    EXPECT_TRUE(bare.FragmentsLinked().empty());
    EXPECT_EQ(bare.AddNewFragmentToFirst(), nullptr);
    Step(3);  // runs empty with no controller to ask: nothing happens
    EXPECT_FALSE(bare.Finished());
    EXPECT_EQ(log().Count(LogLevel::Error), 2u);
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Cable on \"Plug\": fragmentTemplate is not "
                               "set; CreateNewFragment does nothing"));
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Cable on \"Plug\": _playerController is not "
                               "set; UpdateFragments does nothing"));
}

TEST_F(CableTest, TheIntervalCheckRefusesZeroAndAcceptsAnyOtherVector) {
    EXPECT_EQ(Cable::CheckInterval({0, 0, -1}), nullptr);
    EXPECT_EQ(Cable::CheckInterval({0, 1e-3f, 0}), nullptr);
    EXPECT_NE(Cable::CheckInterval({0, 0, 0}), nullptr);
    EXPECT_NE(Cable::CheckInterval({1e-30f, 0, 0}), nullptr);  // its length is 0 in floats
}

}  // namespace
