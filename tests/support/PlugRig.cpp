/*
 * Assembles the plug, phones and coils in the world and records what their hooks report. The world
 * owns the objects and the fixture keeps plain pointers, so after Restart the Make functions must
 * run again before those pointers are used. Listen needs the charger and cable from MakePlug; its
 * listeners pass through Note into two parallel lists, which NotesOf and TimesOf search.
 */
#include "support/PlugRig.h"

namespace testing_support {

void PlugRigFixture::SetUp() {
    WorldFixture::SetUp();
    delta = FRAME;
    world().time().SetFixedDeltaTime(float(FRAME));
}

void PlugRigFixture::Restart() {
    RestartWorld();
    // The fixed step is a setting of the world's clock, so the new world needs it again; delta is
    // a fixture member and is not set here.
    world().time().SetFixedDeltaTime(float(FRAME));
    notes.clear();
    noteTimes.clear();
}

void PlugRigFixture::MakePlug(int fragments) {
    fragmentTemplate = &Create("Fragment");
    fragmentTemplate->SetActive(false);  // a template: its copies are made active
    carrier = &Create("Carrier");
    plug = &Create("Plug");
    plug->SetActive(false);  // the fields are set before the cable's creation runs
    // This tag is the one MakeCoil gives its collectibles as actor tag. In the same way the
    // charger's "Obstacle" below matches the tag of the phone colliders.
    plug->SetTag("Player");
    plug->transform().SetParent(&carrier->transform(), false);
    body = plug->AddComponent<engine::RigidBody>().Get();
    body->isKinematic = true;
    body->useGravity = false;
    plugCollider = plug->AddComponent<engine::BoxCollider>().Get();
    plugCollider->size = {0.6f, 0.4f, 0.8f};
    engine::SceneObject& sensorObject = Create("Sensor");
    sensorObject.transform().SetParent(&plug->transform(), false);
    sensor = sensorObject.AddComponent<engine::BoxCollider>().Get();
    sensor->isTrigger = true;
    sensor->size = {0.8f, 0.6f, 1.6f};
    // Centre 0.4 with length 1.6 spans z from -0.4 to 1.2, while the solid box has a half-length
    // of 0.4, so the sensor meets a phone well before the plug does.
    sensor->center = {0.0f, 0.0f, 0.4f};
    controller = plug->AddComponent<PlayerController>().Get();
    controller->rb = body;
    controller->playerInputData = input.get();
    // The controller is then stored through the type's field table. A renamed field would show up
    // only at run time, and the cast must name the field's exact type.
    cable = plug->AddComponent<Cable>().Get();
    *static_cast<engine::Ref<PlayerController>*>(
        engine::TypeOf<Cable>().FindField("_playerController")->address(*cable)) = controller;
    cable->fragmentTemplate = fragmentTemplate;
    cable->fragmentCount = fragments;
    charger = plug->AddComponent<Charger>().Get();
    charger->actorTag = "Obstacle";
    charger->cable = cable;
    plug->SetActive(true);
}

// Body and collider are separate children of the root, so pushing the body back while charging
// leaves the contact surface where it was.
PlugRigFixture::Phone PlugRigFixture::MakePhone(const std::string& name, engine::Vector3 at,
                                                int charge, int capacity) {
    Phone phone;
    engine::SceneObject& root = Create(name);
    root.transform().SetPosition(at);
    engine::SceneObject& bodyObject = Create(name + "Body");
    bodyObject.transform().SetParent(&root.transform(), false);
    phone.body = &bodyObject.transform();
    engine::SceneObject& colliderObject = Create(name + "Collider");
    colliderObject.SetTag("Obstacle");
    colliderObject.transform().SetParent(&root.transform(), false);
    phone.collider = colliderObject.AddComponent<engine::BoxCollider>().Get();
    phone.collider->size = {1.0f, 1.0f, 0.3f};
    phone.collider->SetEnabled(false);
    phone.fill = Create(name + "Fill").AddComponent<engine::Image>().Get();
    phone.chargeable = root.AddComponent<Chargeable>().Get();
    phone.chargeable->phoneGameObj = phone.body;
    phone.chargeable->chargeImg = phone.fill;
    phone.chargeable->currentCharge = charge;
    // The collider field is also reached by name, and as a Ref to the base Collider, though the
    // object is a BoxCollider.
    phone.chargeable->maxCharge = capacity;
    *static_cast<engine::Ref<engine::Collider>*>(
        engine::TypeOf<Chargeable>().FindField("_collider")->address(*phone.chargeable)) =
        phone.collider;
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
    coil.collectible->actorTag = "Player";
    coil.collectible->magnetDeformer = coil.magnet;
    coil.collectible->magnetDeformerMaxFactor = 3.0f;
    // 0.5 s is 32 of the rig's frames of 1/64 s.
    coil.collectible->magnetDeformerTweenDuration = 0.5f;
    return coil;
}

// Both lists grow together, so the same index gives a note and its time.
void PlugRigFixture::Note(const std::string& what) {
    notes.push_back(what);
    noteTimes.push_back(world().time().GameTime());
}

// May be called once for each phone. The name is captured by copy because the listener outlives
// this call.
void PlugRigFixture::Listen(Phone& phone, const std::string& name) {
    phone.chargeable->OnCharging.AddListener(
        engine::Delegate<>::From([this, name] { Note("stack " + name); }));
    // The charger and cable are shared by all phones, so their listeners are added only once;
    // otherwise two phones would note each start twice. The test looks at OnChargingStarted alone,
    // so a listener already on that hook skips all three.
    if (charger->OnChargingStarted.Empty()) {
        charger->OnChargingStarted.AddListener(
            engine::Delegate<>::From([this] { Note("started"); }));
        charger->OnChargingStopped.AddListener(
            engine::Delegate<>::From([this] { Note("stopped"); }));
        cable->OnAnyFragmentRemoved.AddListener(
            engine::Delegate<>::From([this] { Note("removed"); }));
    }
}

// Matches by prefix, in the order noted: "stack" finds both "stack A" and "stack B", while "stack
// A" leaves out the second.
std::vector<std::string> PlugRigFixture::NotesOf(const std::string& what) const {
    std::vector<std::string> found;
    for (const std::string& note : notes)
        if (note.rfind(what, 0) == 0) found.push_back(note);
    return found;
}

// Uses the same prefix match as NotesOf. A note at 1.5 s with since 1.0 gives 0.5; earlier notes
// are kept and come out negative.
std::vector<double> PlugRigFixture::TimesOf(const std::string& what, double since) const {
    std::vector<double> times;
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].rfind(what, 0) == 0) times.push_back(noteTimes[i] - since);
    return times;
}

}  // namespace testing_support
