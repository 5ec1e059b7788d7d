// The browser's local storage as a PreferencesItemStore: the browser build keeps its
// preferences there, as one item holding the same JSON a desktop run writes to its file.
// A page that is hidden may be thrown away with no further frame, and a closed one runs no
// quit: both (visibilitychange to hidden, pagehide) are told to the preferences so that they
// save. Only the browser build has it (WebStorage.cpp).
#pragma once

#include "engine/prefs/Preferences.h"

namespace engine {

class WebStorage final : public PreferencesItemStore {
public:
    /// The item the game's preferences live in.
    static constexpr const char* PREFERENCES_ITEM = "chargeline.prefs";

    std::optional<std::string> Read(const std::string& name) override;
    /// Fails when storage is full or switched off for the page, with the browser's reason.
    std::string Write(const std::string& name, const std::string& text) override;
    /// The page's listeners are added with the first call and stay; they call the latest
    /// `leaving` of the latest store.
    void WhenLeaving(std::function<void()> leaving) override;
};

}  // namespace engine
