// Puts the game back to normal speed when its scene starts: on its first frame it fetches the
// TimeManager (found, or created with its defaults) and resets the time scale.
#pragma once

#include "engine/world/Component.h"

namespace BriskCore::Utils {
class TimeManager;
}

class TimeMotionHandler : public engine::Behaviour {
public:
    void OnFirstFrame() override;

    static void Describe(engine::TypeBuilder<TimeMotionHandler>& t);

private:
    void Setup();

    engine::Ref<BriskCore::Utils::TimeManager> _timeManager;
};
