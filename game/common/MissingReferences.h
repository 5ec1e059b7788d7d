// Editor references that level files must set. A component's type table marks the ones it
// needs (`RequiredField<&Charger::cable>("cable")`), and an operation that needs one checks
// it through its member (`_missing.Require<&Charger::cable>(*this, "OnCollided")`). One found
// unset logs one error (per component, operation and reference) naming the component, its
// object and the field as the table names it, and the operation then does nothing: a level
// with a wiring mistake keeps running and says what is wrong, instead of crashing or filling
// the log every frame.
#pragma once

#include <string>
#include <vector>

namespace engine {
class Component;
}

class MissingReferences {
public:
    /// Whether `owner`'s reference `Member` is set. When it is not, logs the first time for
    /// this operation and field: <Type> on "<object>": <field> is not set; <operation> does
    /// nothing. The owner's type table describes the field with RequiredField (asserted).
    template <auto Member, class T>
    bool Require(const T& owner, const char* operation) {
        return bool(owner.*Member) || ReportField(owner, &(owner.*Member), operation);
    }
    /// The same for state the type table does not describe (made by the component itself),
    /// reported under `name`: returns `present`. A described field goes through its member.
    bool Require(const engine::Component& owner, bool present, const char* name,
                 const char* operation);
    /// Logs `message` as an error the first time `key` is reported on this component.
    void ErrorOnce(const engine::Component& owner, const std::string& key,
                   const std::string& message);

private:
    /// Reports the described field at `field` inside `owner` as unset; returns false.
    bool ReportField(const engine::Component& owner, const void* field, const char* operation);
    void ReportUnset(const engine::Component& owner, const std::string& name,
                     const char* operation);

    std::vector<std::string> _reported;  // keys already logged; only grows on errors
};
