// A scene chosen in a data file and loaded by name at run time. Level records, the level
// system and the additive scene sets hold these; anything that takes a scene name takes one.
// In data files it is written as the scene's name: "mainScene": "Main". Our runtime names
// scenes only by their build-list names, so there is no scene asset object kept beside it.
#pragma once

#include <string>

#include "engine/core/TypeInfo.h"

namespace BriskCore::Utils {

class SceneField {
public:
    SceneField() = default;
    SceneField(std::string sceneName) : m_sceneName(std::move(sceneName)) {}

    /// The scene's name in the build list; empty when none was chosen.
    const std::string& SceneName() const { return m_sceneName; }
    operator const std::string&() const { return m_sceneName; }

    friend bool operator==(const SceneField&, const SceneField&) = default;

private:
    friend struct engine::FieldOps<SceneField>;

    std::string m_sceneName;
};

}  // namespace BriskCore::Utils

template <>
struct engine::FieldOps<BriskCore::Utils::SceneField> {
    static void Copy(const BriskCore::Utils::SceneField& from, BriskCore::Utils::SceneField& to,
                     const RefRemap&) {
        to = from;
    }
    static void Read(BriskCore::Utils::SceneField& value, FieldReader& in) {
        value.m_sceneName = in.ReadString();
    }
    static void Write(const BriskCore::Utils::SceneField& value, FieldWriter& out) {
        out.WriteString(value.m_sceneName);
    }
};
