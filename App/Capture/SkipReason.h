#pragma once

#include <string>
#include <utility>

namespace vesperline {

// Why the recorder keeps nothing right now; `none` while it records normally.
struct SkipReason {
    enum class Kind {
        excludedApp,
        none,
        ownApp,
        secureInput,
        privateWindow,
        excludedSite,
        unverifiedBrowser
    };

    Kind kind = Kind::none;
    // For `excludedApp`: the application's name, or its id when it has none. For `unverifiedBrowser`:
    // the browser's name (or id) when it shows no accessibility tree at all, so the user can be told
    // how to start it; empty otherwise.
    std::string appName;
    // For `unverifiedBrowser` with a name: the browser's application id, when it has one.
    std::string appID{};

    static SkipReason excludedApp(std::string name) { return {Kind::excludedApp, std::move(name)}; }
    static SkipReason none() { return {Kind::none, {}}; }
    static SkipReason ownApp() { return {Kind::ownApp, {}}; }
    static SkipReason secureInput() { return {Kind::secureInput, {}}; }
    static SkipReason privateWindow() { return {Kind::privateWindow, {}}; }
    static SkipReason excludedSite() { return {Kind::excludedSite, {}}; }
    static SkipReason unverifiedBrowser(std::string treeless = {}, std::string treelessID = {}) {
        return {Kind::unverifiedBrowser, std::move(treeless), std::move(treelessID)};
    }

    // The name counts only for `excludedApp` and `unverifiedBrowser`, the id only for the latter.
    bool operator==(const SkipReason& other) const {
        const bool named = kind == Kind::excludedApp || kind == Kind::unverifiedBrowser;
        return kind == other.kind && (!named || appName == other.appName) &&
               (kind != Kind::unverifiedBrowser || appID == other.appID);
    }
};

} // namespace vesperline
