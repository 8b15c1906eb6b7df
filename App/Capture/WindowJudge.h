#pragma once

#include "Capture/BrowserPrivacy.h"
#include "Capture/FrontmostApp.h"
#include "Capture/RecorderConfig.h"
#include "Capture/SecureWindows.h"
#include "Capture/SkipReason.h"
#include "Capture/WindowInspector.h"
#include "Capture/WindowKinds.h"
#include "Capture/WindowList.h"
#include "Capture/WindowSnapshot.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "Rules/PrivacySettings.h"
#include "Rules/ScreenWindow.h"
#include "Rules/WindowPrivacy.h"
#include "Support/Rect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesperline {

// The one place that decides whether a window may be stored. It owns what is known of each window
// (what its process is, which windows ask for a secret, the browser facts read through accessibility)
// and hands the recorder a verdict per window, the masks of a picture and, for every window not
// stored, the reason to tell the user. The meaning of the facts is `WindowPrivacy::verdict`'s; this
// class only gathers them. A process that no desktop file and no list names is looked at once, the
// first time one of its windows is judged, for a web document: until then its windows are hidden.
//
// Used on the recorder queue, except `windowList` and `isBrowser`, which any thread may use.
// Times are seconds of uptime.
class WindowJudge final {
  public:
    // What the front window may show: no failure means it may be stored.
    struct Front {
        std::optional<SkipReason> failure;
        // The address of the page or document it shows.
        std::optional<std::string> url;
        // The front browser window's number in the window list, when it was found there.
        std::optional<std::uint32_t> windowID{};
    };

    // A picture's judgement: every listed window's verdict, and the rectangles to blank (display
    // relative), absent when the picture may not be stored at all.
    struct Picture {
        ostrel::WindowPrivacy::VerdictMap verdicts;
        std::optional<std::vector<ostrel::Rect>> masks;
        // A window of the list is hidden, on this display or another, or was hidden when last on
        // screen and is still open (minimised, on another desktop): what shows other windows' titles
        // (panels, switchers, notifications) may show its title, and is blanked too.
        bool hidesAWindow = false;
        // While any site is excluded, what to blank besides `masks` (display relative) so that every
        // browser window keeps only its page: its tab strip and address bar name other pages, excluded
        // ones among them. Apart from `masks`: the front window's page, all that is read of it, stays.
        std::vector<ostrel::Rect> beyondPages;
    };

    // The front window of a picture and where it shows its page (global coordinates), read only when
    // it is wanted.
    struct FrontPage {
        std::optional<std::uint32_t> windowID;
        std::function<std::optional<ostrel::Rect>()> area;
    };

    WindowJudge(WindowInspector& inspector, platform::WindowServer& windowServer,
                platform::Workspace& workspace);
    WindowJudge(const WindowJudge&) = delete;
    WindowJudge& operator=(const WindowJudge&) = delete;

    static ostrel::PrivacySettings settings(const RecorderConfig& config);

    // The windows the masks are cut from; the display streams read it on their own threads.
    WindowList& windowList() { return windowList_; }

    // Why the front application is not recorded at all (asking for a secret, or excluded), judged
    // before its window is read. Learns which windows ask for a secret.
    std::optional<SkipReason> application(const FrontmostApp& app, const RecorderConfig& config);
    // The windows that ask for a secret, to blank wherever they show, as `application` last found them.
    const std::set<std::uint32_t>& secureWindowsToBlank() const { return secureWindows_.windowsToBlank(); }
    // Why the front window is not recorded by its title alone.
    std::optional<SkipReason> title(const WindowSnapshot& window, const RecorderConfig& config);
    // The full judgement of the front window.
    Front front(const FrontmostApp& app, const WindowSnapshot& window, const RecorderConfig& config,
                double now);
    // Every listed window of a picture, frontmost or not, taken between the two window lists. Of the
    // browser windows, only the front one's page is known (`front`); the others keep none of their
    // pixels while a site is excluded.
    Picture picture(const std::optional<std::vector<ostrel::ScreenWindow>>& previous,
                    const std::vector<ostrel::ScreenWindow>& current, const ostrel::Rect& display,
                    double padding, const RecorderConfig& config, double now, const FrontPage& front);

    // Whether the application is taken as a browser: by its desktop file, the built-in list, or a web
    // document seen in one of its windows where no desktop file says what it is.
    bool isBrowser(const FrontmostApp& app);
    // A web document in the window of an application that no desktop file names and that is not taken
    // as a browser: it is one from now on, and the moment, read without a browser's checks, is not kept
    // for the reason returned. A program whose desktop file says it is no browser only embeds a web
    // view: its pages are its text.
    std::optional<SkipReason> unexpectedBrowser(const FrontmostApp& app, bool webDocument);

  private:
    BrowserPrivacy& browserPrivacy();
    WindowKinds::Kind kindOf(const FrontmostApp& app);
    // Looks at the windows of a process that may be a browser for a web document, once. Without
    // accessibility nothing can be seen: it is taken for what its desktop facts say, and looked at
    // again once accessibility is on.
    WindowKinds::Kind decided(std::int32_t pid, WindowKinds::Kind kind);
    // The facts of a window of a process of this kind, before anything of the window is read.
    static ostrel::WindowFacts describedFacts(const WindowKinds::Kind& kind);
    // Learns which of the listed windows are hidden, forgets those closed, and tells whether any
    // window hidden when last on screen is still open.
    bool hiddenWindowOpen(const std::vector<ostrel::ScreenWindow>& current,
                          const ostrel::WindowPrivacy::VerdictMap& verdicts);

    WindowInspector& inspector_;
    platform::WindowServer& windowServer_;
    SecureWindows secureWindows_;
    WindowKinds kinds_;
    WindowList windowList_;
    std::unique_ptr<BrowserPrivacy> browserPrivacy_; // made on first use
    // The windows hidden when last judged, kept until they close: a minimised window leaves the list of
    // those on screen, not a panel's task list.
    std::set<std::uint32_t> hiddenWindows_;
};

} // namespace vesperline
