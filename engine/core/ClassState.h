// Class-level state that the design calls for (a dispatcher's lists, a service's
// subscribers) registers how to reset itself here, so a test fixture can give every test a
// clean start. Nothing in a running game calls ResetAll.
#pragma once

#include <functional>

namespace engine {

class ClassState {
public:
    static void OnReset(std::function<void()> reset);
    static void ResetAll();
};

}  // namespace engine
