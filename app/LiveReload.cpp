/*
 * Turns changed data files into a restart of what is being played. Check keeps the changed files
 * the library has read and hands them to Reload, which reloads templates and data assets, checks
 * the open scenes' files and then calls Restart. A scene load completes the restart, so its end is
 * seen in SceneLoaded, with _restarting carrying the file names from one to the other. A DataError
 * on the way leads to ShowError instead, whose banner stays until a later Reload gets through and
 * calls HideError.
 */
#include "app/LiveReload.h"

#include "engine/data/AssetLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/world/SceneObject.h"
#include "framework/managers/LevelSystem.h"

namespace {

using namespace engine;

// The level system the main scene's loader drives (data/LevelSystem.json).
constexpr const char* LEVEL_SYSTEM = "LevelSystem";
// Over the game's own screens, the load-error screen included.
constexpr int BANNER_SORT_ORDER = 1000;
constexpr Color BANNER_BACKDROP{0.45f, 0.05f, 0.05f, 0.88f};
constexpr Color BANNER_TEXT{1.0f, 0.95f, 0.9f, 1.0f};

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// "templates/Coil.json" -> "Coil"
std::string NameIn(const std::string& file, const char* folder) {
    // The caller must have checked the file with IsJsonIn, since both ends are cut by length
    // alone. For "templates/Coil.json" the first 10 characters go, leaving "Coil.json", and then
    // the last 5; a subfolder would stay in the name.
    std::string name = file.substr(std::string(folder).size());
    return name.substr(0, name.size() - std::string(".json").size());
}

bool IsJsonIn(const std::string& file, const char* folder) {
    return StartsWith(file, folder) && file.size() > 5 && file.ends_with(".json");
}

// The level system when the game has one (the showcase has none); nullptr otherwise.
BriskCore::Core::LevelSystem* FindLevelSystem(AssetLibrary& library) {
    // Asking HasRead first keeps this from requesting an asset the game never read. An asset of
    // another type makes the cast give nullptr too, so callers test one pointer for both cases.
    if (!library.HasRead(std::string("data/") + LEVEL_SYSTEM + ".json")) return nullptr;
    return dynamic_cast<BriskCore::Core::LevelSystem*>(&library.Asset(LEVEL_SYSTEM));
}

RectTransform& AddRect(SceneObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                       Vector2 size) {
    RectTransform& rect = *object.AddComponent<RectTransform>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.pivot = pivot;
    rect.size = size;
    return rect;
}

}  // namespace

LiveReload::LiveReload(World& world, FileWatcher::Method method)
    : _world(world), _watcher(world.Service<AssetLibrary>().Root(), method) {
    _world.scenes().sceneLoaded.Subscribe<&LiveReload::SceneLoaded>(this);
    _world.log().Info(
        std::string("Live reload: watching ") + world.Service<AssetLibrary>().Root().string() +
        (_watcher.InUse() == FileWatcher::Method::Notify ? " (inotify)" : " (polling)"));
}

// The event was given this object's address, so the handler must come off before the object goes,
// and the world has to outlive it.
LiveReload::~LiveReload() {
    _world.scenes().sceneLoaded.Unsubscribe<&LiveReload::SceneLoaded>(this);
}

void LiveReload::Check() {
    std::vector<std::string> read;
    AssetLibrary& library = _world.Service<AssetLibrary>();
    for (const std::string& file : _watcher.Changes())
        if (library.HasRead(file)) read.push_back(file);
    if (!read.empty()) Reload(read);
}

void LiveReload::Reload(const std::vector<std::string>& files) {
    AssetLibrary& library = _world.Service<AssetLibrary>();
    std::string names;
    for (const std::string& file : files)
        names += (names.empty() ? "" : ", ") + file;
    try {
        // Templates and data assets first, each kept as it was when its file does not load;
        // then the open scenes are built from their files, as the restart will build them.
        for (const std::string& file : files) {
            if (IsJsonIn(file, "templates/")) library.ReloadTemplate(NameIn(file, "templates/"));
            if (IsJsonIn(file, "data/")) library.ReloadAsset(NameIn(file, "data/"));
        }
        // Every open scene with a build index and a file already read is checked, changed or not,
        // because a template reloaded above may be one it places.
        for (int i = 0; i < _world.scenes().SceneCount(); ++i) {
            SceneHandle scene = _world.scenes().SceneAt(i);
            if (scene.BuildIndex() >= 0 && library.HasRead("scenes/" + scene.Name() + ".json"))
                library.CheckSceneFile(scene.Name());
        }
    } catch (const DataError& e) {
        _world.log().Error(std::string("Live reload: ") + e.what() +
                           " (the level plays on as it was loaded)");
        ShowError(e.what());
        return;
    }
    HideError();
    _world.log().Info("Live reload: " + names + " changed: the level restarts");
    // Set before Restart, because SceneLoaded takes an empty _restarting for an ordinary load.
    _restarting = names;
    Restart();
}

void LiveReload::Restart() {
    AssetLibrary& library = _world.Service<AssetLibrary>();
    // What the last restart's scenes held has gone with them.
    library.FreeRetiredTemplates(_retiredBeforeRestart);
    // Templates retired by the reload just done may still be held by the scenes about to go, so
    // they are only counted here and freed at the next restart. If the first reload retires 2, the
    // first restart frees 0 and notes 2, and the second passes that 2 to FreeRetiredTemplates.
    _retiredBeforeRestart = library.RetiredTemplateCount();
    BriskCore::Core::LevelSystem* levels = FindLevelSystem(library);
    if (levels && levels->CurrentLevel()) {
        levels->ReloadLevel();
        return;
    }
    // No level in play (the showcase, a scene started on its own): the active scene anew.
    int active = _world.scenes().ActiveScene().BuildIndex();
    if (active >= 0) _world.scenes().LoadSceneAsync(active);
}

void LiveReload::SceneLoaded(SceneHandle scene, LoadSceneMode) {
    if (_restarting.empty()) {
        if (scene.BuildIndex() >= 0)
            _world.log().Info("Live reload: watching the files of " + scene.Name());
        return;
    }
    BriskCore::Core::LevelSystem* levels = FindLevelSystem(_world.Service<AssetLibrary>());
    BriskCore::Managers::Level* level = levels ? levels->CurrentLevel() : nullptr;
    // A level is in place with its own scene (or with the main scene when it has none).
    std::string expected = level ? (level->HasAdditiveScene() ? level->LevelScene().SceneName()
                                                              : levels->mainScene.SceneName())
                                 : scene.Name();
    // Other scenes may load during a restart. If the level has its own scene Level03, a load of
    // the main scene returns here and _restarting stays set until Level03 arrives; with no level,
    // expected is the loaded scene's own name, so the first load counts.
    if (scene.Name() != expected) return;
    Scene* loaded = scene.Get();
    size_t objects = loaded ? loaded->RootObjects().size() : 0;
    _world.log().Info("Live reload: " + scene.Name() + " reloaded (" + std::to_string(objects) +
                      " objects at its root) after " + _restarting + " changed");
    _restarting.clear();
}

void LiveReload::ShowError(const std::string& message) {
    _error = message;
    if (!_banner) {
        SceneObject& banner =
            _world.CreateObject("LiveReloadError", _world.scenes().PersistentScene());
        banner.AddComponent<Canvas>()->sortOrder = BANNER_SORT_ORDER;
        SceneObject& strip = _world.CreateObject("Backdrop", banner.scene());
        strip.transform().SetParent(&banner.transform(), false);
        AddRect(strip, {0, 1}, {1, 1}, {0.5f, 1}, {0, 150});  // three lines of the message
        Image& backdrop = *strip.AddComponent<Image>();
        backdrop.color = BANNER_BACKDROP;
        backdrop.raycastTarget = false;  // the level under it still takes the pointer
        SceneObject& label = _world.CreateObject("Message", banner.scene());
        label.transform().SetParent(&strip.transform(), false);
        AddRect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-30, -30});
        _message = label.AddComponent<Text>();
        _message->fontSize = 22;
        _message->color = BANNER_TEXT;
        _message->alignment = TextAlignment::UpperLeft;
        _message->raycastTarget = false;
        _banner = &banner;
    }
    // Outside the block above, so that a second failed save changes the text of the banner already
    // there.
    if (Text* text = _message.Get())
        text->text = "Not reloaded: the level plays on as it was.\n" + message;
}

void LiveReload::HideError() {
    _error.clear();
    if (SceneObject* banner = _banner.Get()) _world.DestroyImmediate(banner);
    // Both references are emptied so that the next ShowError builds a new banner.
    _banner.Reset();
    _message.Reset();
}
