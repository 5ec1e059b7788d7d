#include "Showcase.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/platform/Analytics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel3D.h"

namespace {

using namespace engine;

constexpr float PI = std::numbers::pi_v<float>;

// Turns its object about its own axes at a steady rate.
class Spin final : public Behaviour {
public:
    Vector3 degreesPerSecond{0.0f, 60.0f, 0.0f};
    void Tick() override { transform().Rotate(degreesPerSecond * world().time().DeltaTime()); }
};

// A dark tube along a moving wave, rebuilt into its own mesh every frame, as the cable is.
class WaveTube final : public Behaviour {
public:
    int sections = 100;
    int sides = 10;
    float radius = 0.12f;
    float length = 9.0f;

    void LateTick() override {
        Mesh& mesh = GetComponent<MeshFilter>()->MutableMesh();
        const float t = float(world().time().GameTime());
        auto& positions = mesh.EditPositions();
        auto& normals = mesh.EditNormals();
        positions.clear();
        normals.clear();
        for (int i = 0; i <= sections; ++i) {
            float s = float(i) / float(sections);
            Vector3 centre{std::sin(s * 6.0f - t * 2.0f) * 0.5f, radius, s * length};
            for (int k = 0; k < sides; ++k) {
                float a = 2.0f * PI * float(k) / float(sides);
                Vector3 n{std::cos(a), std::sin(a), 0.0f};
                positions.push_back(centre + n * radius);
                normals.push_back(n);
            }
        }
        auto& triangles = mesh.EditTriangles();
        if (triangles.size() != size_t(sections * sides * 6)) {
            triangles.clear();
            for (int i = 0; i < sections; ++i)
                for (int k = 0; k < sides; ++k) {
                    int a = i * sides + k, b = i * sides + (k + 1) % sides;
                    int c = a + sides, d = b + sides;
                    triangles.insert(triangles.end(), {a, d, c, a, b, d});
                }
        }
        mesh.EditUvs().clear();
    }
};

// Charges the phone's bar from 5 to 100 and again, red while low and green from 30 on, with
// the charge as its number.
class ChargeDemo final : public Behaviour {
public:
    Ref<Image> bar;
    Ref<TextLabel3D> number;
    float perSecond = 18.0f;

    void Tick() override {
        _charge += perSecond * world().time().DeltaTime();
        if (_charge > 100.0f) _charge = 5.0f;
        int charge = int(_charge);
        if (Image* image = bar.Get()) {
            image->SetFillAmount(float(charge) / 100.0f);
            image->color =
                charge < 30 ? Color(0.93f, 0.26f, 0.21f, 1.0f) : Color(0.3f, 0.8f, 0.35f, 1.0f);
        }
        if (TextLabel3D* label = number.Get()) label->text = std::to_string(charge);
    }

private:
    float _charge = 5.0f;
};

// Counts the button's clicks into a text.
class TapCounter final : public Behaviour {
public:
    Ref<Text> label;
    int taps = 0;
    void Count() {
        ++taps;
        if (Text* text = label.Get()) text->text = "Taps: " + std::to_string(taps);
    }
};

// Reports the showcase's start to analytics, as a level reports its own.
class StartReport final : public Behaviour {
public:
    void OnFirstFrame() override { world().Service<Analytics>().GameStarted("Showcase"); }
};

// Runs a dial round once every few seconds.
class Dial final : public Behaviour {
public:
    void Tick() override {
        auto* image = GetComponent<Image>();
        image->SetFillAmount(std::fmod(float(world().time().GameTime()) / 4.0f, 1.0f));
    }
};

SceneObject& Shape(World& world, Scene& scene, const char* name, Mesh& mesh, Vector3 position,
                   Color color, Vector3 scale = Vector3(1.0f)) {
    SceneObject& object = world.CreateObject(name, scene);
    object.transform().SetPosition(position);
    object.transform().SetLocalScale(scale);
    object.AddComponent<MeshFilter>().SetSharedMesh(&mesh);
    object.AddComponent<MeshRenderer>().color = color;
    return object;
}

SceneObject& Element(World& world, Scene& scene, const char* name, SceneObject& parent,
                     Vector2 anchor, Vector2 size, Vector2 offset = Vector2(0.0f)) {
    SceneObject& object = world.CreateObject(name, scene);
    object.transform().SetParent(&parent.transform(), false);
    object.AddComponent<RectTransform>().Place(anchor, size, offset);
    return object;
}

}  // namespace

void BuildShowcase(World& world, Scene& scene) {
    ResourceStore& store = world.Service<ResourceStore>();
    auto primitive = [&](PrimitiveShape shape) -> Mesh& { return store.SharedPrimitive(shape); };

    SceneObject& cameraObject = world.CreateObject("Main Camera", scene);
    cameraObject.SetTag(Camera::MAIN_CAMERA_TAG);
    Vector3 eye{0.0f, 4.2f, -6.5f};
    cameraObject.transform().SetPositionAndRotation(eye,
                                                    LookRotation(Vector3(0.0f, 0.0f, 4.0f) - eye));
    cameraObject.AddComponent<Camera>().fieldOfView = 55.0f;

    SceneObject& sun = world.CreateObject("Sun", scene);
    sun.transform().SetEulerAngles({50.0f, -30.0f, 0.0f});
    sun.AddComponent<Light>().intensity = 0.75f;

    // The road, its lane marks and what stands on it.
    Shape(world, scene, "Road", primitive(PrimitiveShape::Box), {0, -0.1f, 5},
          {0.78f, 0.8f, 0.83f, 1}, {5, 0.2f, 16});
    for (int i = 0; i < 6; ++i)
        for (float x : {-0.85f, 0.85f})
            Shape(world, scene, "Lane Mark", primitive(PrimitiveShape::Box),
                  {x, 0.005f, float(i) * 2.4f - 1.0f}, {0.97f, 0.97f, 0.97f, 1},
                  {0.08f, 0.02f, 1.0f});

    SceneObject& coil = Shape(world, scene, "Coil", primitive(PrimitiveShape::Torus),
                              {-1.4f, 0.6f, 2.0f}, {1.0f, 0.55f, 0.1f, 1}, Vector3(1.2f));
    coil.transform().SetEulerAngles({90, 0, 0});
    coil.AddComponent<Spin>().degreesPerSecond = {0, 0, 90};
    Shape(world, scene, "Obstacle", primitive(PrimitiveShape::Box), {1.3f, 0.4f, 4.0f},
          {0.35f, 0.55f, 0.95f, 1}, {0.8f, 0.8f, 0.8f})
        .AddComponent<Spin>();
    Shape(world, scene, "Sphere", primitive(PrimitiveShape::Sphere), {-1.5f, 0.5f, 5.5f},
          {0.9f, 0.3f, 0.5f, 1});
    Shape(world, scene, "Cylinder", primitive(PrimitiveShape::Cylinder), {1.6f, 0.5f, 7.0f},
          {0.3f, 0.75f, 0.7f, 1}, {0.7f, 0.5f, 0.7f});
    Shape(world, scene, "Capsule", primitive(PrimitiveShape::Capsule), {-1.2f, 0.5f, 8.5f},
          {0.6f, 0.45f, 0.9f, 1}, {0.6f, 0.5f, 0.6f});
    Shape(world, scene, "Pad", primitive(PrimitiveShape::Disc), {0.0f, 0.01f, -0.6f},
          {1.0f, 0.85f, 0.2f, 1}, Vector3(1.4f));

    // The plug: white with a yellow head, trailing a dark tube rebuilt every frame.
    Shape(world, scene, "Plug", primitive(PrimitiveShape::Box), {0.0f, 0.3f, -0.6f},
          {0.98f, 0.98f, 0.98f, 1}, {0.5f, 0.4f, 0.7f});
    Shape(world, scene, "Plug Head", primitive(PrimitiveShape::Box), {0.0f, 0.35f, -0.1f},
          {1.0f, 0.85f, 0.15f, 1}, {0.32f, 0.34f, 0.4f});
    SceneObject& tube = world.CreateObject("Cable", scene);
    tube.transform().SetPosition({0.0f, 0.1f, 0.1f});
    tube.AddComponent<MeshFilter>();
    tube.AddComponent<MeshRenderer>().color = {0.15f, 0.16f, 0.2f, 1};
    tube.AddComponent<WaveTube>();

    // A phone with its charge bar and number above it, on a world-space canvas.
    SceneObject& phone = Shape(world, scene, "Phone", primitive(PrimitiveShape::Box),
                               {1.0f, 0.75f, 10.0f}, {0.16f, 0.17f, 0.22f, 1}, {1.0f, 1.5f, 0.2f});
    SceneObject& canvasObject = world.CreateObject("Phone Canvas", scene);
    canvasObject.transform().SetPosition({1.0f, 1.9f, 9.9f});
    canvasObject.transform().SetLocalScale(Vector3(0.01f));
    canvasObject.AddComponent<Canvas>().mode = CanvasMode::WorldSpace;
    canvasObject.AddComponent<RectTransform>().size = {120, 26};
    SceneObject& back = Element(world, scene, "Bar Back", canvasObject, {0.5f, 0.5f}, {120, 26});
    back.GetComponent<RectTransform>()->Stretch();
    back.AddComponent<Image>().color = {0.1f, 0.1f, 0.12f, 1};
    SceneObject& fill = Element(world, scene, "Bar Fill", back, {0.5f, 0.5f}, {0, 0});
    auto& fillRect = *fill.GetComponent<RectTransform>();
    fillRect.Stretch();
    fillRect.size = {-8, -8};
    auto& bar = fill.AddComponent<Image>();
    SceneObject& number = world.CreateObject("Charge Number", scene);
    number.transform().SetPosition({1.0f, 2.35f, 9.9f});
    auto& label = number.AddComponent<TextLabel3D>();
    label.fontSize = 0.55f;
    label.color = {0.1f, 0.1f, 0.12f, 1};
    auto& charge = phone.AddComponent<ChargeDemo>();
    charge.bar = &bar;
    charge.number = &label;

    // The screen: a title, a dial, a button that counts taps.
    SceneObject& hud = world.CreateObject("HUD", scene);
    hud.AddComponent<Canvas>();
    hud.AddComponent<StartReport>();
    auto& title =
        Element(world, scene, "Title", hud, {0.5f, 1.0f}, {500, 70}, {0, -40}).AddComponent<Text>();
    title.text = "Chargeline";
    title.fontSize = 56;
    title.alignment = TextAlignment::MiddleCenter;
    title.color = {0.12f, 0.13f, 0.18f, 1};
    auto& subtitle = Element(world, scene, "Subtitle", hud, {0.5f, 1.0f}, {500, 40}, {0, -100})
                         .AddComponent<Text>();
    subtitle.text = "Level 1 — drag to steer";
    subtitle.fontSize = 26;
    subtitle.alignment = TextAlignment::MiddleCenter;
    subtitle.color = {0.35f, 0.37f, 0.45f, 1};
    SceneObject& dialBack =
        Element(world, scene, "Dial Back", hud, {1.0f, 1.0f}, {64, 64}, {-20, -150});
    dialBack.AddComponent<Image>().color = {0.85f, 0.87f, 0.9f, 1};
    SceneObject& dial = Element(world, scene, "Dial", dialBack, {0.5f, 0.5f}, {64, 64});
    dial.AddComponent<Image>().fillMethod = FillMethod::Radial;
    dial.GetComponent<Image>()->color = {1.0f, 0.55f, 0.1f, 1};
    dial.AddComponent<Dial>();

    SceneObject& buttonObject =
        Element(world, scene, "Tap Button", hud, {0.5f, 0.0f}, {260, 84}, {0, 70});
    buttonObject.AddComponent<Image>().color = {0.2f, 0.62f, 0.98f, 1};
    auto& button = buttonObject.AddComponent<Button>();
    SceneObject& buttonLabel = Element(world, scene, "Label", buttonObject, {0.5f, 0.5f}, {0, 0});
    buttonLabel.GetComponent<RectTransform>()->Stretch();
    auto& buttonText = buttonLabel.AddComponent<Text>();
    buttonText.text = "Taps: 0";
    buttonText.fontSize = 34;
    buttonText.alignment = TextAlignment::MiddleCenter;
    auto& counter = buttonObject.AddComponent<TapCounter>();
    counter.label = &buttonText;
    button.OnClick.AddListener<&TapCounter::Count>(&counter);
}
