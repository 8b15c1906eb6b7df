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
        unverifiedBrowser,
        // A browser whose private windows cannot be told from its other ones.
        unknownBrowser,
        // A browser that gives no address for its page while some websites are never recorded.
        noPageAddress
    };

    Kind kind = Kind::none;
    // For `excludedApp`, `unknownBrowser` and `noPageAddress`: the application's name, or its id when it
    // has none. For `unverifiedBrowser`: the browser's name (or id) when it shows no accessibility tree
    // at all, so the user can be told how to start it; empty otherwise.
    std::string appName;
    // For the browsers named: the browser's application id, when it has one.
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
    static SkipReason unknownBrowser(std::string name, std::string id) {
        return {Kind::unknownBrowser, std::move(name), std::move(id)};
    }
    static SkipReason noPageAddress(std::string name, std::string id) {
        return {Kind::noPageAddress, std::move(name), std::move(id)};
    }

    // A browser named by the reason; the name counts for `excludedApp` too.
    bool namesBrowser() const {
        return kind == Kind::unverifiedBrowser || kind == Kind::unknownBrowser || kind == Kind::noPageAddress;
    }
    bool operator==(const SkipReason& other) const {
        const bool named = kind == Kind::excludedApp || namesBrowser();
        return kind == other.kind && (!named || appName == other.appName) &&
               (!namesBrowser() || appID == other.appID);
    }
};

} // namespace vesperline
