// A headless plug rig on the real physics for the interactable tests: a carrier with the
// plug under it (a kinematic body, a solid box tagged "Player", a trigger sensor reaching
// ahead), its controller with no input, the cable and the charger on the plug, and phones and coils
// placed in front of it whose colliders are switched on and off to make and end contact. Frames and
// fixed steps are both 1/64 s, so each frame runs one physics step and stack times fall on whole
// frames.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/deform/MagnetDeformer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Image.h"
#include "game/cable/Cable.h"
#include "game/interactables/Chargeable.h"
#include "game/interactables/Charger.h"
#include "game/interactables/Collectible.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInputData.h"
#include "support/WorldFixture.h"

namespace testing_support {

class PlugRigFixture : public WorldFixture {
protected:
    static constexpr double FRAME = 1.0 / 64.0;

    struct Phone {
        Chargeable* chargeable = nullptr;
        engine::BoxCollider* collider = nullptr;  // tagged "Obstacle", child of the phone
        engine::Transform* body = nullptr;        // pushed back while charging
        engine::Image* fill = nullptr;
    };
    struct Coil {
        Collectible* collectible = nullptr;
        engine::BoxCollider* trigger = nullptr;
        engine::MagnetDeformer* magnet = nullptr;
    };

    void SetUp() override;
    /// A new world on the same files, with the rig's clock settings and no notes.
    void Restart();

    /// The plug with a cable of `fragments` and a charger whose actor tag is "Obstacle".
    void MakePlug(int fragments = 10);
    /// A phone at `at` whose collider starts switched off (no contact until Touch).
    Phone MakePhone(const std::string& name, engine::Vector3 at, int charge = 5,
                    int capacity = 100);
    /// A coil (trigger, actor tag "Player") at `at`, switched off until Touch.
    Coil MakeCoil(const std::string& name, engine::Vector3 at);

    /// Notes `what` at the current game time (for hook listeners).
    void Note(const std::string& what);
    /// Listens to the charger's hooks, the phone's OnCharging and the cable's removals.
    void Listen(Phone& phone, const std::string& name);
    std::vector<std::string> NotesOf(const std::string& what) const;
    /// Game times of the notes `what`, relative to `since`.
    std::vector<double> TimesOf(const std::string& what, double since = 0.0) const;
    double Now() { return world().time().GameTime(); }
    int Frames(double seconds) const { return int(seconds / FRAME + 0.5); }

    engine::SceneObject* carrier = nullptr;
    engine::SceneObject* plug = nullptr;
    engine::RigidBody* body = nullptr;
    engine::BoxCollider* plugCollider = nullptr;
    engine::BoxCollider* sensor = nullptr;
    std::unique_ptr<PlayerInputData> input = std::make_unique<PlayerInputData>();
    PlayerController* controller = nullptr;
    engine::SceneObject* fragmentTemplate = nullptr;
    Cable* cable = nullptr;
    Charger* charger = nullptr;
    std::vector<std::string> notes;
    std::vector<double> noteTimes;
};

}  // namespace testing_support
