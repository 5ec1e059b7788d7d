/*
 * Places UI elements, finds the button under a point, and turns canvases and 3D labels into draw
 * lists. One recursive walk, VisitElement, serves hit tests, placement queries and drawing, so
 * they agree on where an element is and which one lies on top. Root canvases come from the running
 * list in sort order, and each is walked parent first. The default font is loaded on first need or
 * ahead of time on another thread, and a failure is remembered. The build methods share member
 * buffers, so they must not run at the same time or inside one another.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>

#include "engine/platform/AssetDirectory.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel3D.h"
#include "engine/ui/TextLayout.h"
#include "engine/world/RunningList.h"
#include "engine/world/World.h"

namespace engine {

namespace {

// The search starts at the parent, so the object's own canvas does not count. It asks for the
// component without checking that it runs.
bool HasCanvasAbove(const SceneObject& object) {
    for (Transform* t = object.transform().Parent(); t; t = t->Parent())
        if (t->sceneObject().GetComponent<Canvas>()) return true;
    return false;
}

glm::mat3 Translate2(Vector2 d) {
    glm::mat3 m(1.0f);
    // glm stores columns, so the offset goes in the third one, where the 1 that Apply adds to a
    // point picks it up.
    m[2] = glm::vec3(d, 1.0f);
    return m;
}

// Scale and rotation about `pivot`, taken from a transform's local values (the rotation's
// effect within the XY plane).
glm::mat3 LocalTransform(const Transform& transform, Vector2 pivot) {
    // Dropping z from the turned axes flattens a tilt: 60 degrees about Y leaves an x axis of
    // length 0.5, so the element is drawn at half its width.
    Vector3 x = transform.LocalRotation() * axis::RIGHT;
    Vector3 y = transform.LocalRotation() * axis::UP;
    Vector3 scale = transform.LocalScale();
    glm::mat3 rs(1.0f);
    rs[0] = glm::vec3(Vector2(x) * scale.x, 0.0f);
    rs[1] = glm::vec3(Vector2(y) * scale.y, 0.0f);
    // Read from the right: the pivot moves to the origin, the element is scaled and turned there,
    // and then it moves back, so the pivot itself stays in place.
    return Translate2(pivot) * rs * Translate2(-pivot);
}

Vector2 Apply(const glm::mat3& m, Vector2 p) {
    return Vector2(m * glm::vec3(p, 1.0f));
}

// A template, so the renderer's own walks need no std::function (and its allocation).
template <class Visit>
void VisitElement(SceneObject& object, const Rect& parentRect, const glm::mat3& parentMatrix,
                  bool root, const Visit& visit) {
    // Returning here drops the whole subtree below an inactive object.
    if (!object.ActiveInHierarchy()) return;
    UiPlacement placement{parentRect, parentMatrix};
    // The root takes its rectangle and matrix as given. RootRect has already used its
    // RectTransform, and in world space the caller applies the object's transform through
    // canvasToTarget, so using either here would count it twice.
    if (!root) {
        const RectTransform* rt = object.GetComponent<RectTransform>();
        placement.rect = rt ? rt->Compute(parentRect) : parentRect;
        Vector2 pivot = rt ? rt->pivot : Vector2(0.5f);
        // Rectangles stay unturned, while scale and rotation gather in the matrix, so a child
        // follows its parent's turn without Compute knowing of it.
        placement.toCanvas =
            parentMatrix * LocalTransform(object.transform(),
                                          placement.rect.position + placement.rect.size * pivot);
    }
    visit(object, placement);
    // By index: a visitor never changes the hierarchy, but the list must not move under us.
    const auto& children = object.transform().Children();
    for (size_t i = 0; i < children.size(); ++i)
        VisitElement(children[i]->sceneObject(), placement.rect, placement.toCanvas, false, visit);
}

constexpr float PI = std::numbers::pi_v<float>;

// The shown part of an image's rectangle as a convex polygon, in rectangle coordinates.
void FillPolygon(const Rect& r, FillMethod method, float amount, std::vector<Vector2>& out) {
    out.clear();
    // An empty result means nothing to draw. Refusing zero sizes here also protects AddCanvas,
    // which divides by the rectangle's size to get texture coordinates.
    if (amount <= 0.0f || r.size.x == 0.0f || r.size.y == 0.0f) return;
    Vector2 lo = r.Min(), hi = r.Max();
    // A full radial image takes this path too and comes out as one whole quad, since neither
    // branch below moves its edges.
    if (method == FillMethod::Horizontal || method == FillMethod::Vertical || amount >= 1.0f) {
        if (method == FillMethod::Horizontal)
            hi.x = lo.x + r.size.x * amount;
        else if (method == FillMethod::Vertical)
            hi.y = lo.y + r.size.y * amount;
        out = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
        return;
    }
    // Radial: clockwise from the top, in the rectangle's normalised square so the corners sit
    // at 45-degree steps; a fan from the centre through the boundary points on the way.
    Vector2 centre = (lo + hi) * 0.5f, half = r.size * 0.5f;
    // Takes a fraction of a full turn. Sine for x and cosine for y put 0 at the top and run
    // clockwise. Dividing by the larger part pushes the point from the circle out to the square:
    // 0.125 gives (0.707, 0.707), then (1, 1), the top right corner.
    auto boundary = [&](float turn) {
        float angle = turn * 2.0f * PI;
        Vector2 d(std::sin(angle), std::cos(angle));
        d /= std::max(std::abs(d.x), std::abs(d.y));
        return centre + d * half;
    };
    // The centre has to come first, since AddFan spreads its triangles from the first point. Past
    // half a turn the outline bends inward there, and a fan from the centre still covers just the
    // shown part.
    out.push_back(centre);
    out.push_back(boundary(0.0f));
    // An amount of 0.5 passes the corners 0.125 and 0.375 and ends at the bottom middle. The
    // strict comparison avoids a doubled point when the amount falls exactly on a corner.
    for (float corner : {0.125f, 0.375f, 0.625f, 0.875f})
        if (corner < amount) out.push_back(boundary(corner));
    out.push_back(boundary(amount));
}

// Applies the element's 2D matrix first, then lifts the point onto the canvas plane at z = 0 and
// into pixels or world units.
Vector3 ToTarget(const glm::mat4& canvasToTarget, const glm::mat3& toCanvas, Vector2 p) {
    Vector2 c = Apply(toCanvas, p);
    return Vector3(canvasToTarget * glm::vec4(c, 0.0f, 1.0f));
}

void AddText(UiDrawList& out, const Font& font, const std::vector<GlyphQuad>& quads,
             const Color& color, const glm::mat4& canvasToTarget, const glm::mat3& toCanvas) {
    for (const GlyphQuad& q : quads) {
        Vector3 corners[4] = {ToTarget(canvasToTarget, toCanvas, {q.min.x, q.min.y}),
                              ToTarget(canvasToTarget, toCanvas, {q.max.x, q.min.y}),
                              ToTarget(canvasToTarget, toCanvas, {q.max.x, q.max.y}),
                              ToTarget(canvasToTarget, toCanvas, {q.min.x, q.max.y})};
        // Same order as the corners above; changing one list alone would twist the glyphs.
        Vector2 uvs[4] = {{q.uvMin.x, q.uvMin.y},
                          {q.uvMax.x, q.uvMin.y},
                          {q.uvMax.x, q.uvMax.y},
                          {q.uvMin.x, q.uvMax.y}};
        out.AddQuad(corners, uvs, color, UiTextureKind::FontAtlas, nullptr, &font);
    }
}

}  // namespace

void UiSystem::PreloadDefaultFont() {
    // The future stops being valid once DefaultFont has taken its result, so the font and the
    // failure flag are tested as well.
    if (_font || _fontFailed || _fontLoading.valid()) return;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        // The browser build has no threads: the font is read on first use.
#else
    try {
        // An exception thrown by Load on the other thread is held in the future and comes out in
        // DefaultFont.
        _fontLoading = std::async(std::launch::async, Font::Load,
                                  AssetDirectory::Resolve("fonts/DejaVuSans.ttf"));
    } catch (const std::system_error&) {
        // No thread to be had: read on first use instead.
    }
#endif
}

const Font* UiSystem::DefaultFont() {
    // After a failure this returns null without another try, so the error is logged once and not
    // on each frame.
    if (_font || _fontFailed) return _font.get();
    try {
        // get() waits if the loading thread is still at work, so an early call can block.
        _font = _fontLoading.valid() ? _fontLoading.get()
                                     : Font::Load(AssetDirectory::Resolve("fonts/DejaVuSans.ttf"));
    } catch (const std::exception& e) {
        _fontFailed = true;
        _world.log().Error(std::string("UI: texts cannot be drawn: ") + e.what());
    }
    return _font.get();
}

std::vector<Canvas*> UiSystem::RootCanvases(CanvasMode mode) const {
    std::vector<Canvas*> roots;
    CollectRootCanvases(mode, roots);
    return roots;
}

void UiSystem::CollectRootCanvases(CanvasMode mode, std::vector<Canvas*>& roots) const {
    // Ties keep lookup order: each goes after the equal ones already there (a stable sort
    // without the buffer std::stable_sort would allocate).
    auto bySortOrder = [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; };
    // Clearing keeps the capacity, so a caller that passes the same vector again saves the
    // allocation.
    roots.clear();
    for (Canvas* canvas : RunningList<Canvas>::InLookupOrder(_world)) {
        const SceneObject& object = canvas->sceneObject();
        // An object's first canvas is the one that counts.
        if (object.IsBeingDestroyed() || object.GetComponent<Canvas>() != canvas) continue;
        // upper_bound finds the place after equal orders: with 0, 5, 5 in the list, a new 5 goes
        // last and a new 0 goes second.
        if (canvas->mode == mode && canvas->IsRunning() && !HasCanvasAbove(object))
            roots.insert(std::upper_bound(roots.begin(), roots.end(), canvas, bySortOrder), canvas);
    }
}

void UiSystem::Walk(Canvas& canvas, const Visitor& visit) const {
    VisitElement(canvas.sceneObject(), canvas.RootRect(ScreenWidth(), ScreenHeight()),
                 glm::mat3(1.0f), true, visit);
}

// Root canvases are never nested, so the first one that contains the element settles the answer.
// An inactive element is not visited and gives false, with both outputs left as they were.
bool UiSystem::PlacementOf(const SceneObject& element, UiPlacement& placement,
                           Canvas** canvasOut) const {
    for (CanvasMode mode : {CanvasMode::ScreenSpace, CanvasMode::WorldSpace})
        for (Canvas* canvas : RootCanvases(mode)) {
            if (!element.transform().IsChildOf(canvas->transform())) continue;
            bool found = false;
            // A visitor cannot stop the walk, so the other elements are still visited after the
            // match.
            Walk(*canvas, [&](SceneObject& object, const UiPlacement& p) {
                if (&object != &element) return;
                placement = p;
                found = true;
            });
            if (found && canvasOut) *canvasOut = canvas;
            return found;
        }
    return false;
}

// Works in two steps: find the topmost element that catches the pointer, then climb from it to a
// button. Visits follow drawing order, so the last hit to overwrite `topmost` is the one drawn
// over the others.
Button* UiSystem::ButtonAt(Vector2 screenPoint) const {
    SceneObject* topmost = nullptr;
    for (Canvas* canvas : RootCanvases(CanvasMode::ScreenSpace)) {
        float scale = canvas->ScaleFactor(ScreenWidth(), ScreenHeight());
        // Each canvas has its own scale, so the point is converted anew: pixel 1080 at scale 2 is
        // canvas unit 540.
        Vector2 point = screenPoint / scale;
        Walk(*canvas, [&](SceneObject& object, const UiPlacement& placement) {
            bool catches = false;
            for (const auto& component : object.Components()) {
                // A running button catches the pointer even without an image. `interactable` is
                // not asked here, so a button with it off still covers what lies below, and
                // Button::Tick ignores the press.
                if (auto* graphic = dynamic_cast<Graphic*>(component.get()))
                    catches |= graphic->raycastTarget && graphic->IsRunning();
                else if (auto* button = dynamic_cast<Button*>(component.get()))
                    catches |= button->IsRunning();
            }
            if (!catches) return;
            float det = glm::determinant(placement.toCanvas);
            if (std::abs(det) < 1e-12f) return;  // collapsed by a zero scale
            // Taking the point back into the element's unturned coordinates lets a plain rectangle
            // test serve for turned and scaled elements. The inverse needs the determinant test
            // above.
            Vector2 local = Apply(glm::inverse(placement.toCanvas), point);
            if (placement.rect.Contains(local)) topmost = &object;
        });
    }
    // A button that is not running is passed over and the climb goes on. If no ancestor has a
    // running one the result is null, even with a button underneath.
    for (Transform* t = topmost ? &topmost->transform() : nullptr; t; t = t->Parent())
        for (Button* button : t->sceneObject().GetComponents<Button>())
            if (button->IsRunning()) return button;
    return nullptr;
}

// Gives the upright box around the element in pixels: a 100 x 100 element turned by 45 degrees at
// scale 1 gives about 141 x 141. In world space it returns false and leaves `out` alone.
bool UiSystem::ScreenRectOf(const SceneObject& element, Rect& out) const {
    UiPlacement placement;
    Canvas* canvas = nullptr;
    if (!PlacementOf(element, placement, &canvas) || canvas->mode != CanvasMode::ScreenSpace)
        return false;
    float scale = canvas->ScaleFactor(ScreenWidth(), ScreenHeight());
    const Rect& r = placement.rect;
    // Starting from the opposite extremes makes the first corner replace both. lowest() is needed
    // because min() is the smallest positive float.
    Vector2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (Vector2 corner :
         {r.Min(), Vector2(r.Max().x, r.Min().y), r.Max(), Vector2(r.Min().x, r.Max().y)}) {
        Vector2 p = Apply(placement.toCanvas, corner) * scale;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    out = Rect{lo, hi - lo};
    return true;
}

int UiSystem::ScreenWidth() const {
    // Layout and hit tests take the screen size from the same pointer object that gives
    // Button::Tick its position.
    return _world.pointer().ScreenWidth();
}

int UiSystem::ScreenHeight() const {
    return _world.pointer().ScreenHeight();
}

// Appends one canvas in walk order, and within an object in component order, so later pieces cover
// earlier ones.
void UiSystem::AddCanvas(UiDrawList& out, Canvas& canvas, const glm::mat4& canvasToTarget) {
    const Font* font = nullptr;
    std::vector<Vector2>& polygon = _polygon;
    std::vector<Vector3>& points = _points;
    std::vector<Vector2>& uvs = _uvs;
    VisitElement(
        canvas.sceneObject(), canvas.RootRect(ScreenWidth(), ScreenHeight()), glm::mat3(1.0f), true,
        [&](SceneObject& object, const UiPlacement& placement) {
            for (const auto& component : object.Components()) {
                if (auto* image = dynamic_cast<Image*>(component.get())) {
                    if (!image->IsRunning()) continue;
                    FillPolygon(placement.rect, image->fillMethod, image->FillAmount(), polygon);
                    if (polygon.empty()) continue;
                    points.clear();
                    uvs.clear();
                    for (Vector2 p : polygon) {
                        points.push_back(ToTarget(canvasToTarget, placement.toCanvas, p));
                        // Coordinates come from the place in the full rectangle, so a fill cuts
                        // the texture instead of squeezing it: a horizontal fill of 0.5 shows u
                        // from 0 to 0.5.
                        uvs.push_back((p - placement.rect.position) / placement.rect.size);
                    }
                    const Texture* texture = image->texture.Get();
                    out.AddFan(points, uvs, image->color,
                               texture ? UiTextureKind::Texture : UiTextureKind::White, texture);
                } else if (auto* text = dynamic_cast<Text*>(component.get())) {
                    if (!text->IsRunning() || text->text.empty()) continue;
                    // The font is asked for at the first text to draw, so a canvas without texts
                    // does not load it. If loading failed, texts are skipped and images still
                    // appear.
                    if (!font && !(font = DefaultFont())) continue;
                    TextLayoutSettings settings{text->fontSize, text->alignment, text->wrap,
                                                text->lineSpacing, true};
                    AddText(out, *font,
                            TextLayout::Build(*font, text->text, placement.rect, settings),
                            text->color, canvasToTarget, placement.toCanvas);
                }
            }
        });
}

// Adds to `out` without clearing it, as BuildWorld does, so emptying the list between frames is up
// to the caller.
void UiSystem::BuildScreen(UiDrawList& out) {
    CollectRootCanvases(CanvasMode::ScreenSpace, _roots);
    for (Canvas* canvas : _roots) {
        float scale = canvas->ScaleFactor(ScreenWidth(), ScreenHeight());
        // Canvas and screen both have their origin at the bottom left, so scaling alone turns
        // canvas units into pixels.
        AddCanvas(out, *canvas, glm::scale(glm::mat4(1.0f), Vector3(scale, scale, 1.0f)));
    }
}

void UiSystem::BuildWorld(UiDrawList& out, const Vector3& viewer) {
    // Back to front: they blend and do not write depth. Ties keep the order found (canvases
    // first), as a stable sort would.
    std::vector<WorldItem>& items = _worldItems;
    items.clear();
    auto add = [&](const WorldItem& item) {
        // The comparison is reversed to keep the farthest first: with distances 9, 5, 2 in the
        // list, a new 5 goes between 5 and 2.
        items.insert(std::upper_bound(items.begin(), items.end(), item,
                                      [](const WorldItem& a, const WorldItem& b) {
                                          return a.distance > b.distance;
                                      }),
                     item);
    };
    // A canvas is sorted as one item by its object's origin, so its elements keep their own order
    // whatever the viewer's position.
    CollectRootCanvases(CanvasMode::WorldSpace, _roots);
    for (Canvas* canvas : _roots)
        add({glm::distance(canvas->transform().Position(), viewer), canvas, nullptr});
    for (TextLabel3D* label : RunningList<TextLabel3D>::InLookupOrder(_world)) {
        const SceneObject& object = label->sceneObject();
        if (object.IsBeingDestroyed() || !object.ActiveInHierarchy()) continue;
        if (label->IsRunning() && !label->text.empty())
            add({glm::distance(object.transform().Position(), viewer), nullptr, label});
    }
    for (const WorldItem& item : items) {
        // An item holds either a canvas or a label and leaves the other pointer null.
        if (item.canvas) {
            AddCanvas(out, *item.canvas, item.canvas->transform().LocalToWorldMatrix());
            continue;
        }
        const Font* font = DefaultFont();
        if (!font) continue;
        // The rectangle passed below is a single point of zero size, so wrapping and clipping must
        // both be off; the text is then aligned around the object's origin.
        TextLayoutSettings settings{item.label->fontSize, item.label->alignment, false, 1.0f,
                                    false};
        AddText(out, *font, TextLayout::Build(*font, item.label->text, Rect{}, settings),
                item.label->color, item.label->transform().LocalToWorldMatrix(), glm::mat3(1.0f));
    }
}

}  // namespace engine
