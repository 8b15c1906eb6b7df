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
#include <map>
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
// class only gathers them. A process that no desktop file and no list names is looked at for a web
// document when one of its windows is judged, and again at a later judgement (not within
// `lookAgainAfter` seconds) while a look finds no accessible window of it or accessibility is off:
// until a look decides, its windows are hidden.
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
        // screen and is still open (minimised, on another desktop), or is open, was never on screen
        // while judged, and is not known by its title to be ordinary (`hiddenByTitle`): what shows
        // other windows' titles (panels, switchers, notifications) may show its title, and is blanked
        // too.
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
    // The windows on screen, as `application` last read them, that a picture may show as far as the
    // judge knows: all but those of this program (in any process), those that ask for a secret and
    // those of processes that are or may be browsers, unless the last `picture` allowed them. A window
    // it does not name (new since, or one the window manager did not list) is blanked in the pictures.
    std::set<std::uint32_t> windowsToShow();
    // The processes of this program (another instance, this one) whose windows `windowsToShow` last
    // found on screen: the streams leave out every window of theirs.
    const std::set<std::int32_t>& processesOfThisProgram() const { return processesOfThisProgram_; }
    // Whether the window in front (of application `app`, among the windows `application` last read)
    // is one the judge has not let through for want of a verdict that allows it.
    bool frontWaitsForVerdict(const FrontmostApp& app);
    // The titles of the windows not recorded that are still open: those `picture` last judged hidden,
    // on screen or not, and the secure windows and windows of excluded applications, as last seen on
    // screen (as `application` last read them). What names one of them names what is not recorded.
    std::vector<std::string> hiddenTitles(const RecorderConfig& config);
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
    // document seen in one of its windows where no desktop file says what it is. Looks at nothing: one
    // not decided yet is none (its windows are hidden all the same).
    bool isBrowser(const FrontmostApp& app);
    // A web document in the window of an application that no desktop file names and that is not taken
    // as a browser: it is one from now on, and the moment, read without a browser's checks, is not kept
    // for the reason returned. A program whose desktop file says it is no browser only embeds a web
    // view: its pages are its text.
    std::optional<SkipReason> unexpectedBrowser(const FrontmostApp& app, bool webDocument);

    // The facts of a window of a process of this kind, before anything of the window is read.
    static ostrel::WindowFacts describedFacts(const WindowKinds::Kind& kind);

  private:
    // How long a process whose windows were looked at in vain is not looked at again.
    static constexpr double lookAgainAfter = 2;
    // Processes looked at in vain are forgotten once this many are known.
    static constexpr std::size_t vainLookLimit = 200;

    BrowserPrivacy& browserPrivacy();
    // What the desktop's facts and the looks so far say the application is.
    WindowKinds::Kind knownKind(const FrontmostApp& app);
    // Looks at the windows of a process that may be a browser for a web document. A look that finds no
    // accessible window decides nothing, and neither does one without accessibility: the process stays
    // undecided.
    WindowKinds::Kind decided(std::int32_t pid, WindowKinds::Kind kind, double now);
    // Learns which of the listed windows are hidden, forgets those closed, and tells whether any
    // window hidden when last on screen, or never on screen and hidden by its title, is still open.
    bool hiddenWindowOpen(const std::vector<ostrel::ScreenWindow>& current,
                          const ostrel::WindowPrivacy::VerdictMap& verdicts,
                          const ostrel::PrivacySettings& rules, double now);
    // Whether a window off screen that was never judged is hidden by what is known of it without a look
    // at it: its process, and its title. Of a process that may be a browser, it is unless its title
    // shows it to be ordinary, which only a family that names its private windows so can tell.
    bool hiddenByTitle(const platform::WindowServerWindow& window, const ostrel::PrivacySettings& rules,
                       double now);
    // Whether the window is this program's: by its process, or by its window class where the process
    // says nothing.
    bool ofThisProgram(const platform::WindowServerWindow& window);
    // Forgets the windows no longer `open`.
    static void forgetClosed(std::map<std::uint32_t, std::string>& windows,
                             const std::vector<std::uint32_t>& open);

    WindowInspector& inspector_;
    platform::WindowServer& windowServer_;
    SecureWindows secureWindows_;
    WindowKinds kinds_;
    WindowList windowList_;
    std::unique_ptr<BrowserPrivacy> browserPrivacy_; // made on first use
    // pid -> when a look last found no accessible window of it.
    std::map<std::int32_t, double> vainLooks_;
    // The windows hidden when last judged, with their titles then, kept until they close: a minimised
    // window leaves the list of those on screen, not a panel's task list.
    std::map<std::uint32_t, std::string> hiddenWindows_;
    // The secure windows and the windows of excluded applications, with their titles when last on
    // screen, kept until they close.
    std::map<std::uint32_t, std::string> withheldWindows_;
    // The verdicts of the last `picture`.
    ostrel::WindowPrivacy::VerdictMap lastVerdicts_;
    // The windows judged on screen since they opened.
    std::set<std::uint32_t> judgedWindows_;
    // The open windows off screen, as read when the open windows were last seen to change.
    std::vector<platform::WindowServerWindow> offScreen_;
    std::optional<std::vector<std::uint32_t>> openWindowsSeen_;
    std::set<std::int32_t> processesOfThisProgram_;
};

} // namespace vesperline
