// The behaviours of the showcase scene (assets/scenes/Showcase.json) that `./play` shows
// until the game's own scenes exist: something turning, a tube rebuilt every frame as the
// cable is, a phone charging, a dial and a button counting taps.
#include "app/Showcase.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/mesh/MeshFilter.h"
#include "engine/platform/Analytics.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel3D.h"
#include "engine/world/World.h"

namespace {

using namespace engine;

constexpr float PI = std::numbers::pi_v<float>;

// The component of type T on `self`'s object, looked up once at creation. A missing one is a
// mistake in the scene file: it is logged, naming the object, and `self` is switched off.
template <class T>
Ref<T> Required(Behaviour& self, const char* selfType, const char* needed) {
    T* found = self.GetComponent<T>();
    if (!found) {
        self.world().log().Error(self.sceneObject().Name() + ": " + selfType + " needs " + needed +
                                 " on its object; it is switched off");
        self.SetEnabled(false);
    }
    return Ref<T>(found);
}

// Turns its object about its own axes at a steady rate.
class Spin final : public Behaviour {
public:
    Vector3 degreesPerSecond{0.0f, 60.0f, 0.0f};
    void Tick() override { transform().Rotate(degreesPerSecond * world().time().DeltaTime()); }
    static void Describe(TypeBuilder<Spin>& type) {
        type.Base<Behaviour>().Field<&Spin::degreesPerSecond>("degreesPerSecond");
    }
};

// A dark tube along a moving wave, rebuilt into its own mesh every frame, as the cable is.
class WaveTube final : public Behaviour {
public:
    int sections = 100;
    int sides = 10;
    float radius = 0.12f;
    float length = 9.0f;

    static void Describe(TypeBuilder<WaveTube>& type) {
        type.Base<Behaviour>()
            .Field<&WaveTube::sections, 1, 1000>("sections")
            .Field<&WaveTube::sides, 3, 64>("sides")
            .Field<&WaveTube::radius>("radius", Between(0, 100))
            .Field<&WaveTube::length>("length", Between(0, 1000));
    }

    void OnCreation() override {
        _filter = Required<MeshFilter>(*this, "WaveTube", "a MeshFilter");
    }

    void LateTick() override {
        MeshFilter* filter = _filter.Get();
        if (!filter) return;
        Mesh& mesh = filter->MutableMesh();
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

private:
    Ref<MeshFilter> _filter;
};

// Charges the phone's bar from 5 to 100 and again, red while low and green from 30 on, with
// the charge as its number.
class ChargeDemo final : public Behaviour {
public:
    Ref<Image> bar;
    Ref<TextLabel3D> number;
    float perSecond = 18.0f;

    static void Describe(TypeBuilder<ChargeDemo>& type) {
        type.Base<Behaviour>()
            .Field<&ChargeDemo::bar>("bar")
            .Field<&ChargeDemo::number>("number")
            .Field<&ChargeDemo::perSecond>("perSecond", Between(0, 1000));
    }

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
    static void Describe(TypeBuilder<TapCounter>& type) {
        type.Base<Behaviour>().Field<&TapCounter::label>("label").Operation<&TapCounter::Count>(
            "Count");
    }
};

// Reports the showcase's start to analytics, as a level reports its own.
class StartReport final : public Behaviour {
public:
    void OnFirstFrame() override { world().Service<Analytics>().GameStarted("Showcase"); }
    static void Describe(TypeBuilder<StartReport>& type) { type.Base<Behaviour>(); }
};

// Runs a dial round once every few seconds.
class Dial final : public Behaviour {
public:
    void OnCreation() override { _image = Required<Image>(*this, "Dial", "an Image"); }
    void Tick() override {
        if (Image* image = _image.Get())
            image->SetFillAmount(std::fmod(float(world().time().GameTime()) / 4.0f, 1.0f));
    }
    static void Describe(TypeBuilder<Dial>& type) { type.Base<Behaviour>(); }

private:
    Ref<Image> _image;
};

}  // namespace

void RegisterShowcaseTypes() {
    engine::TypeRegistry::Add<Spin, WaveTube, ChargeDemo, TapCounter, StartReport, Dial>(__FILE__);
}
