#include "Capture/WindowJudge.h"

#include "Capture/AccessibleWindowMatch.h"
#include "Capture/FrontWindow.h"
#include "Capture/OwnProgram.h"
#include "Rules/BrowserChrome.h"
#include "Rules/PrivacyRules.h"

#include <algorithm>

namespace vesperline {

using ostrel::WindowPrivacy::Verdict;

namespace {

std::string nameOf(const FrontmostApp& app) {
    return app.name.value_or(app.bundleID.value_or(""));
}

// What the status tells of a window with this verdict; none for one that may be stored.
std::optional<SkipReason> reasonFor(Verdict verdict, const FrontmostApp& app) {
    switch (verdict) {
    case Verdict::allow:
        return std::nullopt;
    case Verdict::excludedApp:
        return SkipReason::excludedApp(nameOf(app));
    case Verdict::secure:
        return SkipReason::secureInput();
    case Verdict::privateWindow:
        return SkipReason::privateWindow();
    case Verdict::excludedSite:
        return SkipReason::excludedSite();
    case Verdict::unknownBrowser:
        return SkipReason::unknownBrowser(nameOf(app), app.bundleID.value_or(""));
    case Verdict::unknown:
        return SkipReason::unverifiedBrowser();
    }
    return SkipReason::unverifiedBrowser();
}

// What `Picture::beyondPages` holds, of the windows of browsers that may be stored; absent when the
// picture may not be stored.
std::optional<std::vector<ostrel::Rect>>
beyondPages(const std::optional<std::vector<ostrel::ScreenWindow>>& previous,
            const std::vector<ostrel::ScreenWindow>& current, const BrowserPrivacy::Described& described,
            const ostrel::WindowPrivacy::VerdictMap& verdicts, const ostrel::Rect& display, double padding,
            const WindowJudge::FrontPage& front) {
    // The windows of browsers that may be stored; those hidden are blanked whole already. A process not
    // described is taken for a browser, as its verdict takes it.
    std::set<std::uint32_t> browsers;
    const auto note = [&](const std::vector<ostrel::ScreenWindow>& windows) {
        for (const ostrel::ScreenWindow& window : windows) {
            const auto facts = described.find(window.pid);
            const auto verdict = verdicts.find(window.id);
            if ((facts == described.end() || facts->second.browser) && verdict != verdicts.end() &&
                !ostrel::WindowPrivacy::needsMask(verdict->second)) {
                browsers.insert(window.id);
            }
        }
    };
    note(current);
    if (previous) {
        note(*previous);
    }
    std::map<std::uint32_t, ostrel::Rect> pages;
    if (front.windowID && front.area && browsers.count(*front.windowID)) {
        if (const std::optional<ostrel::Rect> page = front.area()) {
            pages.emplace(*front.windowID, *page);
        }
    }
    return ostrel::BrowserChrome::blanks(previous, current, browsers, pages, display, padding);
}

} // namespace

WindowJudge::WindowJudge(WindowInspector& inspector, platform::WindowServer& windowServer,
                         platform::Workspace& workspace)
    : inspector_(inspector), windowServer_(windowServer), secureWindows_(inspector, windowServer, workspace),
      kinds_(workspace), windowList_(windowServer, kinds_) {}

ostrel::PrivacySettings WindowJudge::settings(const RecorderConfig& config) {
    return {config.skipPrivateWindows, config.excludedSites, config.excludedApps,
            config.browsersRecordedAnyway};
}

BrowserPrivacy& WindowJudge::browserPrivacy() {
    if (!browserPrivacy_) {
        browserPrivacy_ = std::make_unique<BrowserPrivacy>(inspector_);
    }
    return *browserPrivacy_;
}

std::optional<SkipReason> WindowJudge::application(const FrontmostApp& app, const RecorderConfig& config) {
    ostrel::WindowFacts facts;
    facts.appID = app.bundleID;
    facts.otherIDs = app.otherIDs;
    // Linux has no system-wide secure entry flag: a password field, a password prompt or a program
    // holding the keyboard is the sign.
    facts.secure = secureWindows_.frontIsSecure(app);
    return reasonFor(ostrel::WindowPrivacy::verdict(facts, settings(config)), app);
}

std::optional<SkipReason> WindowJudge::title(const WindowSnapshot& window, const RecorderConfig& config) {
    ostrel::WindowFacts facts;
    facts.title = window.title;
    return reasonFor(ostrel::WindowPrivacy::verdict(facts, settings(config)), {});
}

WindowKinds::Kind WindowJudge::decided(std::int32_t pid, WindowKinds::Kind kind, double now) {
    // Without accessibility nothing can be seen: it stays undecided until accessibility is on.
    if (!kind.undecided || !inspector_.isTrusted()) {
        return kind;
    }
    if (const auto last = vainLooks_.find(pid);
        last != vainLooks_.end() && now - last->second < lookAgainAfter) {
        return kind;
    }
    const std::vector<AXWindow> windows = inspector_.windows(pid);
    if (windows.empty()) {
        // Its tree is not on the bus (yet: a browser maps its window before its tree arrives), so the
        // look tells nothing.
        if (vainLooks_.size() >= vainLookLimit) {
            vainLooks_.clear();
        }
        vainLooks_[pid] = now;
        return kind;
    }
    vainLooks_.erase(pid);
    const bool webDocument = std::any_of(windows.begin(), windows.end(), [&](const AXWindow& window) {
        return inspector_.browserPage(window.element, true).webDocument;
    });
    kinds_.looked(pid, webDocument);
    return kinds_.kindOf(pid, kind);
}

WindowKinds::Kind WindowJudge::knownKind(const FrontmostApp& app) {
    return kinds_.kindOf(app.pid, WindowKinds::classify(app.bundleID, app.otherIDs, app.webBrowser,
                                                        app.desktopFileKnown, app.runsThisProgram));
}

ostrel::WindowFacts WindowJudge::describedFacts(const WindowKinds::Kind& kind) {
    ostrel::WindowFacts facts;
    facts.appID = kind.appID;
    facts.otherIDs = kind.otherIDs;
    // One that may be a browser is one whose private windows cannot be told apart until a look decides.
    facts.browser = kind.browser || kind.undecided;
    facts.markerKnown = kind.markerKnown;
    return facts;
}

WindowJudge::Front WindowJudge::front(const FrontmostApp& app, const WindowSnapshot& window,
                                      const RecorderConfig& config, double now) {
    const std::optional<std::string>& title = window.title;
    const WindowKinds::Kind kind = decided(app.pid, knownKind(app), now);
    if (kind.undecided) {
        // Whether it is a browser could not be seen. Without accessibility the status asks for it; with
        // it, the program shows no tree to look at.
        return {inspector_.isTrusted() ? SkipReason::unverifiedBrowser(nameOf(app), app.bundleID.value_or(""))
                                       : SkipReason::unverifiedBrowser(),
                std::nullopt};
    }
    ostrel::WindowFacts facts = describedFacts(kind);
    facts.title = title;
    const ostrel::PrivacySettings rules = settings(config);
    if (!facts.browser) {
        if (!window.element) {
            return {};
        }
        // A document the window shows counts as its address.
        facts.url = inspector_.browserPage(*window.element, false).url;
        return {reasonFor(ostrel::WindowPrivacy::verdict(facts, rules), app), facts.url};
    }
    // Which window of the list this is: the one in use (`frontWindowOf`), when it is the one described
    // (accessibility gives the client area, the list fallback the whole frame, so either may match). A
    // browser may leave a window out of its accessible tree (a private window just opened at the place
    // of another): the window it reports then is another one, and nothing it tells is about the window
    // in front, which is not stored. Another window of the browser above the active one (a picture in
    // picture) is judged on its own.
    std::optional<std::uint32_t> windowID;
    const std::vector<platform::WindowServerWindow> listed = windowServer_.onScreenWindows();
    if (const platform::WindowServerWindow* listedFront = frontWindowOf(listed, app.pid)) {
        const bool described =
            window.frame &&
            (listedFront->clientFrame == window.frame || listedFront->frame == window.frame) &&
            AccessibleWindowMatch::titlesAgree(listedFront->title, title);
        if (!described) {
            return {reasonFor(Verdict::unknown, app), std::nullopt};
        }
        windowID = listedFront->id;
    }
    bool showsNoTree = false;
    BrowserPrivacy& privacy = browserPrivacy();
    const std::optional<BrowserPrivacy::Known> known =
        windowID ? privacy.fresh(*windowID, title.value_or(""), now) : std::nullopt;
    if (known) {
        facts.url = known->url;
        facts.privateMarker = known->privateMarker;
    } else if (window.element) {
        const WindowInspector::Page page = inspector_.browserPage(*window.element, true);
        facts.url = page.url;
        facts.privateMarker = page.privateMarker;
        showsNoTree = page.showsNoTree;
        if (windowID) {
            privacy.record(facts.url, facts.privateMarker, *windowID, title, now);
        }
    } else if (inspector_.isTrusted() && inspector_.windows(app.pid).empty()) {
        // The browser is not on the accessibility bus at all: Chromium started before the desktop's
        // accessibility was on never joins it, whatever is switched on later.
        showsNoTree = true;
    }
    const Verdict verdict = ostrel::WindowPrivacy::verdict(facts, rules);
    if (windowID) {
        // What the window in front shows now is its verdict until the next picture judges them all.
        lastVerdicts_[*windowID] = verdict;
    }
    if (verdict == Verdict::unknown && showsNoTree) {
        // The user can do something about this one: start the browser so that it shares its tree.
        return {SkipReason::unverifiedBrowser(nameOf(app), app.bundleID.value_or("")), facts.url, windowID};
    }
    if (verdict == Verdict::unknown && !facts.url && !rules.excludedSites.empty()) {
        // Known not to be private, or where that does not matter, the page's address is what is missing.
        ostrel::WindowFacts addressed = facts;
        addressed.url = "";
        if (ostrel::WindowPrivacy::verdict(addressed, rules) == Verdict::allow) {
            return {SkipReason::noPageAddress(nameOf(app), app.bundleID.value_or("")), facts.url, windowID};
        }
    }
    return {reasonFor(verdict, app), facts.url, windowID};
}

WindowJudge::Picture WindowJudge::picture(const std::optional<std::vector<ostrel::ScreenWindow>>& previous,
                                          const std::vector<ostrel::ScreenWindow>& current,
                                          const ostrel::Rect& display, double padding,
                                          const RecorderConfig& config, double now, const FrontPage& front) {
    // What each process is, each one that may be a browser looked at before its windows are judged.
    BrowserPrivacy::Described described;
    const auto describe = [&](const std::vector<ostrel::ScreenWindow>& windows) {
        for (const ostrel::ScreenWindow& window : windows) {
            if (described.count(window.pid)) {
                continue;
            }
            // A process the window list no longer knows may be anything: its windows stay hidden.
            const std::optional<WindowKinds::Kind> kind = kinds_.known(window.pid);
            described[window.pid] =
                describedFacts(kind ? decided(window.pid, *kind, now) : WindowKinds::Kind{.undecided = true});
        }
    };
    describe(current);
    if (previous) {
        describe(*previous);
    }
    // A window of a process found meanwhile to be no browser leaves the windows judged here, not the
    // screen: it is no more taken as closed than as new, and the rules of any program (excluded
    // applications, secure windows) blank it in the stream.
    const auto browsersOnly = [&](std::vector<ostrel::ScreenWindow> windows) {
        std::erase_if(windows,
                      [&](const ostrel::ScreenWindow& window) { return !described.at(window.pid).browser; });
        return windows;
    };
    const std::vector<ostrel::ScreenWindow> judged = browsersOnly(current);
    const std::optional<std::vector<ostrel::ScreenWindow>> before =
        previous ? std::optional(browsersOnly(*previous)) : std::nullopt;
    Picture result;
    result.verdicts = browserPrivacy().evaluate(judged, before, settings(config), now, described);
    result.masks = ostrel::WindowPrivacy::masks(before, judged, result.verdicts, display, padding);
    result.hidesAWindow = hiddenWindowOpen(judged, result.verdicts, settings(config), now);
    lastVerdicts_ = result.verdicts;
    if (result.masks && !config.excludedSites.empty()) {
        const std::optional<std::vector<ostrel::Rect>> beyond =
            beyondPages(before, judged, described, result.verdicts, display, padding, front);
        if (beyond) {
            result.beyondPages = *beyond;
        } else {
            result.masks.reset();
        }
    }
    return result;
}

bool WindowJudge::frontWaitsForVerdict(const FrontmostApp& app) {
    const platform::WindowServerWindow* inUse = frontWindowOf(secureWindows_.onScreen(), app.pid);
    if (!inUse || !windowList_.holds(*inUse)) {
        return false;
    }
    const auto verdict = lastVerdicts_.find(inUse->id);
    return verdict == lastVerdicts_.end() || ostrel::WindowPrivacy::needsMask(verdict->second);
}

bool WindowJudge::ofThisProgram(const platform::WindowServerWindow& window) {
    return OwnProgram::is(window.ownerName, {}, false) ||
           (window.pid && kinds_.kindOf(*window.pid, window.ownerName).thisProgram);
}

std::set<std::uint32_t> WindowJudge::windowsToShow() {
    std::set<std::uint32_t> shown;
    processesOfThisProgram_.clear();
    for (const platform::WindowServerWindow& window : secureWindows_.onScreen()) {
        if (ofThisProgram(window)) {
            if (window.pid) {
                processesOfThisProgram_.insert(*window.pid);
            }
            continue;
        }
        if (secureWindows_.windowsToBlank().count(window.id) > 0) {
            continue;
        }
        if (windowList_.holds(window)) {
            const auto verdict = lastVerdicts_.find(window.id);
            if (verdict == lastVerdicts_.end() || ostrel::WindowPrivacy::needsMask(verdict->second)) {
                continue;
            }
        }
        shown.insert(window.id);
    }
    return shown;
}

bool WindowJudge::hiddenWindowOpen(const std::vector<ostrel::ScreenWindow>& current,
                                   const ostrel::WindowPrivacy::VerdictMap& verdicts,
                                   const ostrel::PrivacySettings& rules, double now) {
    for (const ostrel::ScreenWindow& window : current) {
        judgedWindows_.insert(window.id);
        const auto verdict = verdicts.find(window.id);
        if (verdict == verdicts.end() || ostrel::WindowPrivacy::needsMask(verdict->second)) {
            hiddenWindows_[window.id] = window.title.value_or("");
        } else {
            hiddenWindows_.erase(window.id);
        }
    }
    const std::optional<std::vector<std::uint32_t>> open = windowServer_.openWindows();
    // Without the list of open windows, none is taken as closed, and those off screen are as last read.
    if (open) {
        forgetClosed(hiddenWindows_, *open);
        std::erase_if(judgedWindows_, [&](std::uint32_t id) {
            return std::find(open->begin(), open->end(), id) == open->end();
        });
    }
    if (!hiddenWindows_.empty()) {
        return true;
    }
    if (open && open != openWindowsSeen_) {
        const std::optional<std::vector<platform::WindowServerWindow>> offScreen =
            windowServer_.offScreenWindows();
        if (!offScreen) {
            // What is off screen could not be read: it may be anything, and is read again next time.
            return true;
        }
        offScreen_ = *offScreen;
        openWindowsSeen_ = open;
    }
    return std::any_of(offScreen_.begin(), offScreen_.end(), [&](const platform::WindowServerWindow& window) {
        return !judgedWindows_.count(window.id) && hiddenByTitle(window, rules, now);
    });
}

bool WindowJudge::hiddenByTitle(const platform::WindowServerWindow& window,
                                const ostrel::PrivacySettings& rules, double now) {
    // A window that names no process is not listed on screen either.
    if (!window.pid) {
        return false;
    }
    const WindowKinds::Kind kind = decided(*window.pid, kinds_.kindOf(*window.pid, window.ownerName), now);
    ostrel::WindowFacts facts = describedFacts(kind);
    if (!facts.browser) {
        return false;
    }
    facts.title = window.title;
    // Nothing but its title is read: where the family names its private windows so in their titles, a
    // title without a private word is an ordinary window's.
    if (kind.marksTitles) {
        facts.privateMarker = false;
    }
    return ostrel::WindowPrivacy::needsMask(ostrel::WindowPrivacy::verdict(facts, rules));
}

void WindowJudge::forgetClosed(std::map<std::uint32_t, std::string>& windows,
                               const std::vector<std::uint32_t>& open) {
    std::erase_if(windows, [&](const auto& window) {
        return std::find(open.begin(), open.end(), window.first) == open.end();
    });
}

std::vector<std::string> WindowJudge::hiddenTitles(const RecorderConfig& config) {
    for (const platform::WindowServerWindow& window : secureWindows_.onScreen()) {
        const bool excluded = window.pid && [&] {
            const WindowKinds::Kind kind = kinds_.kindOf(*window.pid, window.ownerName);
            return ostrel::PrivacyRules::isExcludedApp(kind.appID, kind.otherIDs, config.excludedApps);
        }();
        if (excluded || secureWindowsToBlank().count(window.id) > 0) {
            withheldWindows_[window.id] = window.title.value_or("");
        } else {
            withheldWindows_.erase(window.id);
        }
    }
    // Without the list of open windows, none is taken as closed.
    if (const auto open = windowServer_.openWindows()) {
        forgetClosed(withheldWindows_, *open);
    }
    std::vector<std::string> titles;
    for (const auto* windows : {&hiddenWindows_, &withheldWindows_}) {
        for (const auto& [id, title] : *windows) {
            titles.push_back(title);
        }
    }
    return titles;
}

bool WindowJudge::isBrowser(const FrontmostApp& app) {
    return knownKind(app).browser;
}

std::optional<SkipReason> WindowJudge::unexpectedBrowser(const FrontmostApp& app, bool webDocument) {
    if (!webDocument || app.desktopFileKnown || isBrowser(app)) {
        return std::nullopt;
    }
    kinds_.looked(app.pid, true);
    return SkipReason::unverifiedBrowser();
}

} // namespace vesperline
