// The one way the runtime calls a component's handler (lifecycle, ticks, contact reports):
// handlers run game code, so a failing one is logged with the handler, the component type and
// its object, and the caller goes on with the rest of its list. A handler runs inside a
// dispatch scope (SafePoint.h): whatever it destroys, its own component stays readable until
// it returns.
#pragma once

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SafePoint.h"
#include "engine/world/SceneObject.h"

namespace engine {

/// "Type on \"Object\"", as log lines name a component.
inline std::string ComponentLabel(const Component& component) {
    return component.Type().name + " on \"" + component.sceneObject().Name() + "\"";
}

/// Runs `call` (a handler of `component` named `handler`); an exception it throws is logged.
template <class F>
void CallHandler(Log& log, const Component& component, const char* handler, F&& call) {
    DispatchScope dispatch;
    try {
        call();
    } catch (const std::exception& e) {
        log.Error(std::string(handler) + " of " + ComponentLabel(component) +
                  " failed: " + e.what());
    }
}

}  // namespace engine
