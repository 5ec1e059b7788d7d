// The part of a system that hooks into the frame at fixed points (physics, tweens, rendering,
// the asset library...). Apart from World.h so that a system's header need not take in the
// world with everything it owns.
#pragma once

namespace engine {

class Object;
class World;

/// Systems that hook into the frame at fixed points (physics, tweens, rendering) implement
/// this and register with the world; the world calls them, the frame order stays in Frame().
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void PhysicsStep(World&) {}
    virtual void AdvanceTweens(World&) {}
    virtual void Render(World&) {}
    /// Called before an object is freed, so systems can drop what they hold for it.
    virtual void ObjectDestroyed(World&, Object&) {}
    /// Destroy/DestroyImmediate of an object that belongs to no scene (a mesh, a texture)
    /// asks each system in turn; the one that owns it destroys it and returns true.
    virtual bool DestroyOwned(World&, Object&) { return false; }
};

}  // namespace engine
