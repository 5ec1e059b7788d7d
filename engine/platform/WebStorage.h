// The browser's local storage as a PreferencesItemStore: the browser build keeps its
// preferences there, as one item holding the same JSON a desktop run writes to its file.
// Only the browser build has it (WebStorage.cpp).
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
};

}  // namespace engine
