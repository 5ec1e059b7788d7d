/*
 * Each test's engine::World is built in MakeWorld, which SetUp and RestartWorld share, and is
 * driven one frame at a time through Frame. Step, StepUntil and LoadLevelFromText all end up
 * there, so a playing pointer script advances with each of them. Scene text reaches the world
 * either directly, through BuildObjects, or as a build list source that runs when the scene is
 * loaded. The temporary folder outlives a restart, while the world, its log capture and its
 * recorders are replaced.
 */
#include "support/WorldFixture.h"

#include <fstream>
#include <iterator>
#include <random>

#include "engine/core/ClassState.h"
#include "engine/data/AssetLibrary.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Haptics.h"

namespace testing_support {

void WorldFixture::SetUp() {
    std::random_device device;
    _tempDir = std::filesystem::temp_directory_path() /
               ("chargeline-test-" + std::to_string(device()) + "-" + std::to_string(device()));
    std::filesystem::create_directories(_tempDir);
    _prefsPath = _tempDir / "prefs.json";
    Journal().clear();
    MakeWorld();
}

void WorldFixture::TearDown() {
    // The world goes first, so objects being destroyed still see their class-level state and
    // anything they note is cleared below.
    _world.reset();
    engine::ClassState::ResetAll();
    Journal().clear();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::filesystem::remove_all(_tempDir, ignored);
}

void WorldFixture::MakeWorld() {
    _world = std::make_unique<engine::World>();
    _capture = std::make_shared<engine::CaptureLogSink>();
    _world->log().AddSink(_capture);
    _world->prefs().Open(_prefsPath);
    // These raw pointers refer to backends of the current world, so references a test took from
    // haptics(), analytics() or audio() must be fetched again after RestartWorld.
    _haptics = &_world->Service<engine::Haptics>().UseBackend<engine::RecordingHapticsBackend>();
    _analytics = &_world->Service<engine::Analytics>().UseSink<engine::RecordingAnalyticsSink>();
    _audio = &_world->Service<engine::Audio>().UseBackend<engine::RecordingAudioBackend>();
}

void WorldFixture::RestartWorld() {
    // A script does not carry over; call Play again to feed the new world.
    _script.reset();
    _world.reset();
    engine::ClassState::ResetAll();
    MakeWorld();
}

void WorldFixture::Play(const std::filesystem::path& script) {
    std::ifstream in(script, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    _script = engine::InputScript::Parse(text, script.string());
    _scriptFrame = 0;
}

void WorldFixture::Frame() {
    // As the executable's loop feeds --input: what is due by the end of the coming frame.
    if (_script)
        _script->Feed(_world->pointer(), ++_scriptFrame, _world->time().RealTime() + delta);
    _world->Frame(delta);
}

void WorldFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i)
        Frame();
}

bool WorldFixture::StepUntil(const std::function<bool()>& done, int maxFrames) {
    // The condition is tested before each frame, so one that already holds steps nothing. With
    // maxFrames 3, it is tested up to four times, the last after the third frame.
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Frame();
    }
    return done();
}

void WorldFixture::SetBuildList(std::vector<engine::BuildListEntry> entries) {
    _world->scenes().SetBuildList(std::move(entries));
}

void WorldFixture::SetBuildList(std::initializer_list<std::string> names) {
    std::vector<engine::BuildListEntry> entries;
    for (const std::string& name : names)
        entries.push_back({name, {}});
    SetBuildList(std::move(entries));
}

engine::SceneObject& BuildObjects(engine::World& world, const std::string& text) {
    engine::Scene& scene = world.scenes().SceneForNewObjects();
    const size_t before = scene.Objects().size();
    world.Service<engine::AssetLibrary>().BuildSceneFromText(scene, text, "(test objects)");
    // With two objects already present, the first new one is at index 2; text that adds none makes
    // at() throw.
    return *scene.Objects().at(before);
}

namespace {
engine::SceneSource FromText(engine::World& world, const std::string& name,
                             const std::string& text) {
    // Name and text are copied because the source runs after this function has returned.
    return [&world, name, text](engine::World&, engine::Scene& scene) {
        world.Service<engine::AssetLibrary>().BuildSceneFromText(scene, text,
                                                                 "scenes/" + name + ".json");
    };
}
}  // namespace

engine::SceneHandle WorldFixture::OpenSceneFromText(const std::string& name,
                                                    const std::string& text) {
    world().Service<engine::AssetLibrary>().SetRoot(_tempDir);
    SetBuildList({{name, FromText(world(), name, text)}});
    return world().scenes().LoadSceneNow(0);
}

engine::SceneHandle WorldFixture::LoadLevelFromText(const std::string& name,
                                                    const std::string& text) {
    world().Service<engine::AssetLibrary>().SetRoot(_tempDir);
    SetBuildList({{"Main", {}}, {name, FromText(world(), name, text)}});
    world().scenes().LoadSceneNow(0);
    world().scenes().LoadSceneAsync(1, engine::LoadSceneMode::Additive);
    // One frame lets the additive load happen before the scene is looked up.
    Step();
    return world().scenes().SceneByName(name);
}

}  // namespace testing_support
