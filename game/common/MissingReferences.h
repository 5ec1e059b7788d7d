// Editor references that level files must set. An operation that finds one of its references
// unset logs one error (per component, operation and reference) naming the component, its
// object and the field, and then does nothing: a level with a wiring mistake keeps running
// and says what is wrong, instead of crashing or filling the log every frame.
#pragma once

#include <string>
#include <vector>

namespace engine {
class Component;
}

class MissingReferences {
public:
    /// Returns `present`. When it is false, logs the first time for this operation and
    /// field: <Type> on "<object>": <field> is not set; <operation> does nothing.
    bool Require(const engine::Component& owner, bool present, const char* field,
                 const char* operation);
    /// Logs `message` as an error the first time `key` is reported on this component.
    void ErrorOnce(const engine::Component& owner, const std::string& key,
                   const std::string& message);

private:
    std::vector<std::string> _reported;  // keys already logged; only grows on errors
};
