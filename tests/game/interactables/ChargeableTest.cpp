/*
 * Drives a phone through charging, plugging in and out, its effects and its displays, and compares
 * the outcome with exact charges, fills, positions and times. The fixture builds the phone by hand
 * and turns its three hooks into text notes with the game time of each, so a test can check both
 * the order and the moment of an event. Results that take time are checked after stepping the
 * world, where a frame is 0.02 s. Tests that go through a table restart the world for each row and
 * must then call MakePhone again, because the fixture's pointers refer to objects of the world
 * before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel3D.h"
#include "game/feedback/HapticSystem.h"
#include "game/flow/GameStateManager.h"
#include "game/interactables/ChargeImg.h"
#include "game/interactables/ChargeText.h"
#include "game/interactables/Chargeable.h"
#include "game/interactables/ChargeableColorizer.h"
#include "support/MathExpect.h"
#include "support/WorldFixture.h"

using engine::HapticPattern;
using engine::LogLevel;
using engine::SceneObject;
using engine::Vector3;
using Strings = std::vector<std::string>;

namespace {

// A phone as a level has it: a holder, the phone with its chargeable, a body moved by the
// push-back, a collider, a fill image; for the level-end phone a canvas and a full display.
class ChargeableTest : public testing_support::WorldFixture {
protected:
    // The haptic system is created first because MakePhone stores a pointer to it in the phone;
    // the fixture owns it and keeps the same one across world restarts.
    void SetUp() override {
        WorldFixture::SetUp();
        haptic = std::make_unique<HapticSystem>();
        MakePhone(false);
    }
    // Can be called again in the same world: the earlier phone stays there with its listeners,
    // while the members below switch to the new one. The fill starts at 0 although the phone
    // itself starts with a charge of 5.
    void MakePhone(bool levelEnd, int maxCharge = 100) {
        notes.clear();
        holder = &Create("Holder");
        SceneObject& object = Create("Phone");
        object.transform().SetParent(&holder->transform());
        SceneObject& bodyObject = Create("Body");
        bodyObject.transform().SetParent(&object.transform());
        body = &bodyObject.transform();
        SceneObject& image = Create("Fill");
        fill = image.AddComponent<engine::Image>().Get();
        fill->SetFillAmount(0.0f);
        canvas = &Create("Canvas");
        full = &Create("Full");
        full->SetActive(false);
        collider = object.AddComponent<engine::BoxCollider>().Get();
        phone = object.AddComponent<Chargeable>().Get();
        phone->levelEndPhone = levelEnd;
        phone->maxCharge = maxCharge;
        phone->phoneGameObj = body;
        phone->chargeImg = fill;
        phone->levelEndCanvas = canvas;
        phone->levelEndFullCharge = full;
        // Wrapped as a Ref to the base Collider, not to BoxCollider, because SetPrivate needs the
        // field's exact type.
        SetPrivate(*phone, "_collider", engine::Ref<engine::Collider>(collider));
        SetPrivate(*phone, "_hapticSystem", engine::Ref<HapticSystem>(haptic.get()));
        phone->OnCharged.AddListener(engine::Delegate<>::From([this] { Note("charged"); }));
        phone->OnCharging.AddListener(engine::Delegate<>::From([this] { Note("charging"); }));
        phone->OnUnplugged.AddListener(engine::Delegate<>::From([this] { Note("unplugged"); }));
    }
    // Writes a private field through its registered type information. The name must be registered,
    // since the lookup result is used unchecked, and V must be exactly the declared type of the
    // field, since the address is cast without a check.
    template <class V>
    static void SetPrivate(Chargeable& target, const char* name, V value) {
        *static_cast<V*>(engine::TypeOf<Chargeable>().FindField(name)->address(target)) = value;
    }
    void Note(const std::string& what) {
        notes.push_back(what);
        noteTimes.push_back(world().time().GameTime());
    }

    std::unique_ptr<HapticSystem> haptic;
    SceneObject* holder = nullptr;
    engine::Transform* body = nullptr;
    engine::Image* fill = nullptr;
    SceneObject* canvas = nullptr;
    SceneObject* full = nullptr;
    engine::BoxCollider* collider = nullptr;
    Chargeable* phone = nullptr;
    Strings notes;
    // Grows in step with notes but is not emptied with it, so the two match entry by entry only in
    // a test that has cleared nothing after the first note.
    std::vector<double> noteTimes;
};

TEST_F(ChargeableTest, NinetyFiveStacksFillADefaultPhoneAndTheLastRaisesChargedFirst) {
    // From the starting charge of 5, 94 stacks give 99, one short of the capacity, and the next
    // one gives 100. The fill counts only what was added, 95 hundredths, and so ends at 0.95.
    for (int i = 0; i < 94; ++i)
        phone->Charge(1);
    EXPECT_EQ(notes, Strings(94, "charging"));
    EXPECT_FALSE(phone->Charged());
    notes.clear();
    phone->Charge(1);
    EXPECT_EQ(notes, (Strings{"charged", "charging"}));
    EXPECT_TRUE(phone->Charged());
    // A full phone switches its collider off, which ends further contact with it.
    EXPECT_FALSE(collider->IsEnabled());
    EXPECT_EQ(phone->CurrentCharge(), 100);
    EXPECT_NEAR(fill->FillAmount(), 0.95f, 1e-5f);
    notes.clear();
    phone->Charge(5);  // full: nothing changes, nothing is raised
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(phone->CurrentCharge(), 100);
    EXPECT_NEAR(fill->FillAmount(), 0.95f, 1e-5f);
}

TEST_F(ChargeableTest, AnOvershootStopsAtCapacityAndTheFillTakesTheWholeAmount) {
    struct Case {
        const char* name;
        int start, capacity, amount;
        int charge;
        float fill;
        bool charged;
    };
    // The fill grows by amount / 100, regardless of capacity or clamping: 95 + 10 stops at a
    // charge of 100 but still adds 0.10, and 20 on a capacity of 40 adds 0.2, not 0.5. The fill
    // itself stays within 0 and 1, hence the 1.0 and 0.0 in the rows with extreme amounts.
    const Case cases[] = {
        {"overshoot", 95, 100, 10, 100, 0.10f, true},
        {"fill scale is 100 whatever the capacity", 0, 40, 20, 20, 0.2f, false},
        {"set at capacity: completes with 0", 100, 100, 0, 100, 0.0f, true},
        {"set above capacity", 130, 100, 0, 100, 0.0f, true},
        // Sums past an int, from the largest charges files keep and from hook arguments and
        // code, which may pass any int: kept at the capacity or at the lowest int, never
        // wrapped round.
        {"the largest charges files keep", Chargeable::MAX_CHARGE, Chargeable::MAX_CHARGE,
         Chargeable::MAX_CHARGE, Chargeable::MAX_CHARGE, 1.0f, true},
        {"a sum past the largest int", INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1.0f, true},
        {"a sum past the lowest int", INT_MIN, 100, INT_MIN, INT_MIN, 0.0f, false},
    };
    for (const Case& c : cases) {
        RestartWorld();
        MakePhone(false, c.capacity);
        // Sets the charge without moving the fill, so the fill checked below comes from the one
        // Charge call alone.
        phone->SetChargeAmount(c.start);
        phone->Charge(c.amount);
        EXPECT_EQ(phone->CurrentCharge(), c.charge) << c.name;
        EXPECT_NEAR(fill->FillAmount(), c.fill, 1e-5f) << c.name;
        EXPECT_EQ(phone->Charged(), c.charged) << c.name;
    }
}

TEST_F(ChargeableTest, ALevelEndPhoneOfCapacity100WinsAndCelebrates) {
    MakePhone(true, 100);
    SceneObject& cameraObject = Create("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.AddComponent<engine::Camera>();
    auto& manager = *Create("GameState").AddComponent<GameStateManager>();
    Step(10);  // past the haptics' first 0.1 s
    // One short of the capacity, so the single unit charged below completes the phone.
    phone->SetChargeAmount(99);
    double start = world().time().GameTime();
    phone->Charge(1);
    EXPECT_TRUE(manager.Won());  // in that call
    EXPECT_TRUE(phone->Charged());
    EXPECT_FALSE(canvas->ActiveSelf());
    EXPECT_TRUE(full->ActiveSelf());
    Step(5);
    // After 0.1 s the shake has moved the camera off the origin; the last check of this test
    // expects it back there.
    EXPECT_FALSE(engine::Approximately(cameraObject.transform().Position(), Vector3{0, 0, 0}));
    Step(100);
    // The order differs from an ordinary phone, where "charged" comes first and within the call:
    // here two "charging" notes come at 0 and 0.7 s, and "charged" follows at 1.4 s. The tolerance
    // of 0.021 allows for one frame.
    EXPECT_EQ(notes, (Strings{"charging", "charging", "charged"}));
    ASSERT_EQ(noteTimes.size(), 3u);
    EXPECT_NEAR(noteTimes[0] - start, 0.0, 1e-9);
    EXPECT_NEAR(noteTimes[1] - start, 0.7, 0.021);
    EXPECT_NEAR(noteTimes[2] - start, 1.4, 0.021);
    EXPECT_EQ(haptics().Played(),
              (std::vector<HapticPattern>{HapticPattern::Warning, HapticPattern::Warning}));
    testing_support::ExpectNear(cameraObject.transform().Position(), {0, 0, 0});  // shaken back
}

TEST_F(ChargeableTest, ALevelEndPhoneBelow100WinsAndTipsOverWithoutItsHooks) {
    MakePhone(true, 80);
    auto& manager = *Create("GameState").AddComponent<GameStateManager>();
    phone->SetChargeAmount(70);
    // 70 + 20 passes the capacity of 80, which is enough to win; this branch raises none of the
    // hooks, not even "charging".
    phone->Charge(20);
    EXPECT_TRUE(manager.Won());
    Step(45);  // 0.9 s
    testing_support::ExpectNear(holder->transform().Forward(), {0, -1, 0});
    EXPECT_TRUE(notes.empty());
    phone->LevelEndPhoneAnimation();  // each call adds another 90 degrees
    Step(45);
    // Two quarter turns add up: the holder's forward axis goes from +z to -y and then to -z.
    testing_support::ExpectNear(holder->transform().Forward(), {0, 0, -1});
}

TEST_F(ChargeableTest, PushBackAndComeFrontEndWhereTheLastMoveSends) {
    struct Case {
        const char* name;
        std::string moves;  // i: plug in, o: plug out, -: one frame
        float z;
    };
    // The dashes at the end of each row give the last move time to finish; five frames, 0.1 s, are
    // enough for it.
    const Case cases[] = {
        {"in", "i-----", 0.4f},
        {"in and out", "i-----o-----", 0.0f},
        {"quickly in and out, repeatedly", "io-io-i-o-io-----", 0.0f},
        {"out then in at once", "i---o-i-------", 0.4f},
    };
    for (const Case& c : cases) {
        RestartWorld();
        MakePhone(false);
        for (char move : c.moves) {
            if (move == 'i') phone->CollideWithCharger();
            if (move == 'o') phone->CollideExitCharger();
            if (move == '-') Step(1);
        }
        EXPECT_NEAR(body->LocalPosition().z, c.z, 1e-5f) << c.name;
        // Each plug-out raises "unplugged" once, even when the next move overtakes it: the third
        // row has four, so four notes are expected.
        size_t outs = size_t(std::count(c.moves.begin(), c.moves.end(), 'o'));
        EXPECT_EQ(size_t(std::count(notes.begin(), notes.end(), "unplugged")), outs) << c.name;
    }
    RestartWorld();
    MakePhone(true);  // the level-end phone is never pushed back, and never unplugged
    phone->CollideWithCharger();
    Step(10);
    phone->CollideExitCharger();
    EXPECT_EQ(body->LocalPosition().z, 0.0f);
    EXPECT_FALSE(phone->phoneGoBack.IsSet());
    EXPECT_EQ(notes, Strings{});
}

TEST_F(ChargeableTest, BoltsComeEveryFifthOfASecondAboveThePhone) {
    SceneObject& bolt = Create("Bolt");
    phone->boltEffect = &bolt;
    phone->transform().SetLocalPosition({1, 2, 3});
    auto bolts = [&] {
        return phone->sceneObject().transform().ChildCount() - 1;  // less the body
    };
    phone->BoltEffects();
    phone->BoltEffects();  // one spawner
    EXPECT_EQ(bolts(), 1u);
    // Child 0 is the body, which MakePhone attached before any bolt existed.
    for (size_t i = 1; i < phone->transform().ChildCount(); ++i) {
        engine::Transform* child = phone->transform().Child(i);
        // A bolt's local position is built from the phone's own local position (1, 2, 3): 0.7
        // higher, up to 0.2 to either side, and at the same depth.
        EXPECT_NEAR(child->LocalPosition().y, 2.7f, 1e-5f);
        EXPECT_NEAR(child->LocalPosition().x, 1.0f, 0.2f + 1e-5f);
        EXPECT_EQ(child->LocalPosition().z, 3.0f);
    }
    Step(50);  // 1 s: five more
    EXPECT_EQ(bolts(), 6u);
    phone->BoltEffectStop();
    phone->BoltEffects();  // within 0.2 s of the stop: the first spawner keeps running too
    Step(10);              // 0.2 s
    size_t withTwo = bolts();
    // Six from before, one that the new spawner makes at once, and one from each of the two
    // spawners during the 0.2 s: nine. The single stop that follows ends both.
    EXPECT_EQ(withTwo, 6u + 1u + 2u);
    phone->BoltEffectStop();
    Step(20);
    EXPECT_EQ(bolts(), withTwo);
    phone->Charge(200);  // full: bolts cannot start again
    phone->BoltEffects();
    Step(20);
    EXPECT_EQ(bolts(), withTwo);
}

TEST_F(ChargeableTest, StayForHapticPlaysAHeavyImpactSixTenthsOfASecondLater) {
    phone->StayForHaptic();
    // 29 frames are 0.58 s and the two after them reach 0.62 s, so neither check falls on the
    // frame at 0.6 s itself.
    Step(29);  // 0.58 s
    EXPECT_TRUE(haptics().Played().empty());
    Step(2);
    EXPECT_EQ(haptics().Played(), (std::vector<HapticPattern>{HapticPattern::HeavyImpact}));
}

TEST_F(ChargeableTest, MissingReferencesLogOnceAndChangeNothing) {
    phone->chargeImg = nullptr;
    phone->phoneGameObj = nullptr;
    phone->Charge(10);
    phone->Charge(10);
    phone->CollideWithCharger();
    phone->CollideWithCharger();
    // Still the starting charge: without its image, Charge returns before it adds anything or
    // raises a hook.
    EXPECT_EQ(phone->CurrentCharge(), 5);
    EXPECT_TRUE(notes.empty());
    // One error for each of the two methods, although both were called twice.
    EXPECT_EQ(log().Count(LogLevel::Error), 2u);
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Chargeable on \"Phone\": chargeImg is not set; "
                               "Charge does nothing"));
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Chargeable on \"Phone\": phoneGameObj is not "
                               "set; CollideWithCharger does nothing"));
}

TEST_F(ChargeableTest, TheDisplaysShowTheChargeEveryFrame) {
    auto& image = *Create("Bar").AddComponent<engine::Image>();
    auto& imageDisplay = *Create("BarDisplay").AddComponent<ChargeImg>();
    imageDisplay.chargeable = phone;
    imageDisplay.img = &image;
    auto& label = *Create("Label").AddComponent<engine::TextLabel3D>();
    auto& textDisplay = *Create("LabelDisplay").AddComponent<ChargeText>();
    textDisplay.chargeable = phone;
    textDisplay.text = &label;
    phone->SetChargeAmount(37);
    // The displays read the phone while a frame runs, so a new charge shows only after a step.
    Step(1);
    EXPECT_NEAR(image.FillAmount(), 0.37f, 1e-6f);
    EXPECT_EQ(label.text, "37");
    phone->SetChargeAmount(-4);
    Step(1);
    // The label shows a negative charge as it is, while the image stops at 0.
    EXPECT_EQ(label.text, "-4");
    EXPECT_EQ(image.FillAmount(), 0.0f);
}

TEST_F(ChargeableTest, TheColourBandsFollowTheSinglePrecisionRatio) {
    auto& image = *Create("Bar").AddComponent<engine::Image>();
    auto& colorizer = *Create("Colorizer").AddComponent<ChargeableColorizer>();
    colorizer.chargeable = phone;
    colorizer.chargeImg = &image;
    colorizer.lowColor = {0, 1, 0, 1};
    colorizer.medColor = {0, 0, 1, 1};
    colorizer.fullColor = {1, 1, 1, 1};
    // emptyColor keeps the component's default, so it is read here and not set; the bands can be
    // told apart only while the four colours differ.
    const engine::Color empty = colorizer.emptyColor, low = colorizer.lowColor,
                        med = colorizer.medColor, whole = colorizer.fullColor;
    struct Case {
        int charge;
        engine::Color color;
    };
    // 30/100 in floats is just above 0.3 (low at once); 65/100 and 77/100 are just below
    // 0.65 and 0.77, so each stays in the band below one charge longer.
    const Case cases[] = {{29, empty}, {30, low}, {64, low}, {65, low},
                          {66, med},   {76, med}, {77, med}, {78, whole}};
    for (const Case& c : cases) {
        phone->SetChargeAmount(c.charge);
        Step(1);
        EXPECT_EQ(image.color, c.color) << c.charge;
    }
    phone->maxCharge = 0;  // 0 / 0 is not a number: full
    phone->SetChargeAmount(0);
    Step(1);
    // Not-a-number compares false with every threshold, so full has to be the band that is left
    // when no lower one matches.
    EXPECT_EQ(image.color, whole);
}

}  // namespace
