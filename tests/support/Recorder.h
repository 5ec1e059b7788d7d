// A behaviour that writes every lifecycle call into one journal ("Name.Handler"), so tests
// can read the order in which the world called them.
#pragma once

#include <string>
#include <vector>

#include "engine/world/SceneObject.h"

namespace testing_support {

std::vector<std::string>& Journal();

class Recorder : public engine::Behaviour {
public:
    void OnCreation() override { Note("OnCreation"); }
    void OnEnabled() override { Note("OnEnabled"); }
    void OnFirstFrame() override { Note("OnFirstFrame"); }
    void Tick() override { Note("Tick"); }
    void FixedTick() override { Note("FixedTick"); }
    void LateTick() override { Note("LateTick"); }
    void OnDisabled() override { Note("OnDisabled"); }
    void OnDestruction() override { Note("OnDestruction"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }

    static void Describe(engine::TypeBuilder<Recorder>& type) { type.Base<engine::Behaviour>(); }

protected:
    void Note(const std::string& what) { Journal().push_back(sceneObject().Name() + "." + what); }
};

/// A recorder whose type runs at a given execution order.
template <int ORDER>
class OrderedRecorder : public Recorder {
public:
    static void Describe(engine::TypeBuilder<OrderedRecorder>& type) {
        type.template Base<Recorder>().ExecutionOrder(ORDER);
    }
};

/// The journal entries that end with one of `handlers` (e.g. only "Tick"), in order.
std::vector<std::string> JournalOf(std::initializer_list<std::string> handlers);

}  // namespace testing_support
