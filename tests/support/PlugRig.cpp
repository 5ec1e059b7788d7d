/*
 * Builds the objects the interactable tests play with and records what their hooks report.
 * MakePlug comes first, since Listen needs its charger and cable; MakePhone and MakeCoil then
 * place things whose colliders start disabled, so contact begins when a test enables them.
 * Listeners write through Note into two lists paired by index, which NotesOf and TimesOf search.
 */
#include "support/PlugRig.h"

namespace testing_support {

void PlugRigFixture::SetUp() {
    WorldFixture::SetUp();
    delta = FRAME;
    // 1/64 is a power of two, so it is exact as a float as well as a double and the two clocks do
    // not drift apart.
    world().time().SetFixedDeltaTime(float(FRAME));
}

// The rig's object pointers are not reset here; MakePlug must run again before they are used.
void PlugRigFixture::Restart() {
    RestartWorld();
    world().time().SetFixedDeltaTime(float(FRAME));
    notes.clear();
    noteTimes.clear();
}

void PlugRigFixture::MakePlug(int fragments) {
    fragmentTemplate = &Create("Fragment");
    fragmentTemplate->SetActive(false);  // a template: its copies are made active
    // The plug inactive, so that the fields are set before the cable's creation runs; the file
    // wires the cable to its controller, as the plug's template does.
    carrier = &BuildObjects(world(), R"({"objects": [{"name": "Carrier", "children": [
        {"name": "Plug", "tag": "Player", "active": false,
         "components": [{"type": "RigidBody"}, {"type": "BoxCollider"},
                        {"type": "PlayerController", "id": 1},
                        {"type": "Cable", "fields": {"_playerController": {"ref": 1}}},
                        {"type": "Charger"}],
         "children": [{"name": "Sensor", "components": [{"type": "BoxCollider"}]}]}]}]})");
    // Child indices follow the order in the JSON above: the plug is the carrier's first child and
    // the sensor the plug's.
    plug = &carrier->transform().Child(0)->sceneObject();
    body = plug->GetComponent<engine::RigidBody>();
    body->isKinematic = true;
    body->useGravity = false;
    plugCollider = plug->GetComponent<engine::BoxCollider>();
    plugCollider->size = {0.6f, 0.4f, 0.8f};
    sensor = plug->transform().Child(0)->sceneObject().GetComponent<engine::BoxCollider>();
    sensor->isTrigger = true;
    sensor->size = {0.8f, 0.6f, 1.6f};
    // Along z the sensor runs from 0.4 - 0.8 = -0.4 to 0.4 + 0.8 = 1.2, while the solid box
    // reaches 0.4 from its centre, so a phone ahead meets the sensor first.
    sensor->center = {0.0f, 0.0f, 0.4f};
    controller = plug->GetComponent<PlayerController>();
    controller->rb = body;
    controller->playerInputData = input.get();
    cable = plug->GetComponent<Cable>();
    cable->fragmentTemplate = fragmentTemplate;
    cable->fragmentCount = fragments;
    charger = plug->GetComponent<Charger>();
    // Must equal the tag MakePhone gives its collider object.
    charger->actorTag = "Obstacle";
    charger->cable = cable;
    plug->SetActive(true);
}

// The name is pasted into the JSON unescaped, so it must hold no quote or backslash; "A" gives
// objects "A", "ABody", "ACollider" and "AFill". The ids tie the phone's fields to its body,
// collider and fill image, the last being a separate root object.
PlugRigFixture::Phone PlugRigFixture::MakePhone(const std::string& name, engine::Vector3 at,
                                                int charge, int capacity) {
    // Wired by the file, as the phone's template wires it (its collider is private).
    engine::SceneObject& root = BuildObjects(world(), R"({"objects": [
        {"name": ")" + name + R"(", "components": [{"type": "Chargeable", "fields": {
            "phoneGameObj": {"ref": 1}, "chargeImg": {"ref": 3}, "_collider": {"ref": 2}}}],
         "children": [{"name": ")" + name + R"(Body", "id": 1},
                      {"name": ")" + name + R"(Collider", "tag": "Obstacle",
                       "components": [{"type": "BoxCollider", "id": 2}]}]},
        {"name": ")" + name + R"(Fill", "components": [{"type": "Image", "id": 3}]}]})");
    Phone phone;
    root.transform().SetPosition(at);
    phone.chargeable = root.GetComponent<Chargeable>();
    phone.body = phone.chargeable->phoneGameObj.Get();
    phone.fill = phone.chargeable->chargeImg.Get();
    // Child 0 is the body, child 1 the collider object; reordering the JSON children breaks this.
    phone.collider = root.transform().Child(1)->sceneObject().GetComponent<engine::BoxCollider>();
    phone.collider->size = {1.0f, 1.0f, 0.3f};
    phone.collider->SetEnabled(false);
    phone.chargeable->currentCharge = charge;
    phone.chargeable->maxCharge = capacity;
    return phone;
}

PlugRigFixture::Coil PlugRigFixture::MakeCoil(const std::string& name, engine::Vector3 at) {
    Coil coil;
    engine::SceneObject& root = Create(name);
    root.transform().SetPosition(at);
    coil.trigger = root.AddComponent<engine::BoxCollider>().Get();
    coil.trigger->isTrigger = true;
    coil.trigger->SetEnabled(false);
    coil.magnet = root.AddComponent<engine::MagnetDeformer>().Get();
    coil.collectible = root.AddComponent<Collectible>().Get();
    // Matches the tag the plug gets in MakePlug.
    coil.collectible->actorTag = "Player";
    coil.collectible->magnetDeformer = coil.magnet;
    coil.collectible->magnetDeformerMaxFactor = 3.0f;
    coil.collectible->magnetDeformerTweenDuration = 0.5f;
    return coil;
}

void PlugRigFixture::Note(const std::string& what) {
    notes.push_back(what);
    noteTimes.push_back(world().time().GameTime());
}

// Call once per phone, as a second call would note each of its stacks twice. The name is captured
// by value because the listener outlives this call.
void PlugRigFixture::Listen(Phone& phone, const std::string& name) {
    phone.chargeable->OnCharging.AddListener(
        engine::Delegate<>::From([this, name] { Note("stack " + name); }));
    // The charger and cable are shared by all phones, so an empty OnChargingStarted marks the
    // first call; without this check a second phone would double the "started", "stopped" and
    // "removed" notes.
    if (charger->OnChargingStarted.Empty()) {
        charger->OnChargingStarted.AddListener(
            engine::Delegate<>::From([this] { Note("started"); }));
        charger->OnChargingStopped.AddListener(
            engine::Delegate<>::From([this] { Note("stopped"); }));
        cable->OnAnyFragmentRemoved.AddListener(
            engine::Delegate<>::From([this] { Note("removed"); }));
    }
}

// Matches by prefix: "stack" finds the stacks of every phone, and "stack A" would also find those
// of a phone named "AB".
std::vector<std::string> PlugRigFixture::NotesOf(const std::string& what) const {
    std::vector<std::string> found;
    for (const std::string& note : notes)
        if (note.rfind(what, 0) == 0) found.push_back(note);
    return found;
}

// Uses the same prefix match as NotesOf. Notes from before `since` are kept and come out negative:
// with since 2.0, notes at 1.5 and 2.5 give -0.5 and 0.5.
std::vector<double> PlugRigFixture::TimesOf(const std::string& what, double since) const {
    std::vector<double> times;
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].rfind(what, 0) == 0) times.push_back(noteTimes[i] - since);
    return times;
}

}  // namespace testing_support
