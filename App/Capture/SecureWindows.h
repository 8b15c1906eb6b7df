#pragma once

#include "Capture/FrontmostApp.h"
#include "Capture/WindowInspector.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace vesperline {

// The windows that ask for a secret, which are never stored: a window stays one while it shows a
// focused password field, and after that until what it shows changes (another title, another address
// of the page that held the field), whatever the field shows meanwhile (a passphrase revealed with an
// eye button is a plain text field), so a prompt that keeps its title stays one until it closes. The
// mark goes to the window that holds the field, never to another one under it. A window of a known
// password prompt is one, with or without accessibility; and while another program holds the keyboard
// for itself, with no menu or list open above the windows, whatever is in front asks for a secret (a
// prompt that no list names takes the keyboard so that no other program reads what is typed).
//
// Used on the recorder queue only.
class SecureWindows final {
  public:
    SecureWindows(WindowInspector& inspector, platform::WindowServer& windowServer,
                  platform::Workspace& workspace);
    SecureWindows(const SecureWindows&) = delete;
    SecureWindows& operator=(const SecureWindows&) = delete;

    // Whether what is in front (of application `app`) asks for a secret now. Each call reads the
    // window list once and learns which windows are secure: a password field focused now, or, each
    // time another window comes in front, the field the window itself says is focused.
    bool frontIsSecure(const FrontmostApp& app);
    // The windows to blank wherever they show, as the last call found them: every secure window
    // still open and every window of a password prompt on screen.
    const std::set<std::uint32_t>& windowsToBlank() const { return toBlank_; }
    // The windows on screen as the last call read them.
    const std::vector<platform::WindowServerWindow>& onScreen() const { return onScreen_; }

  private:
    struct Window {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        bool operator==(const Window&) const = default;
        bool operator<(const Window& other) const {
            return std::pair(id, pid) < std::pair(other.id, other.pid);
        }
    };

    // What a window showed when it was marked, which it must show no longer for the mark to go.
    struct Shown {
        std::optional<std::string> title;
        // The page that held the field, and its address then.
        std::optional<platform::AccessibleElement> page;
        std::optional<std::string> pageAddress;
    };

    // Whether the window is a password prompt's, by its class or its application's ids.
    bool isPrompt(const platform::WindowServerWindow& window);
    // Forgets the marks of windows closed, of ids another process shows now, and of windows that show
    // something else than when they were marked.
    void forgetChanged(const std::vector<platform::WindowServerWindow>& windows);
    // Marks the listed window `window` of the process as one that holds a password field.
    void mark(const Window& window, const std::vector<platform::WindowServerWindow>& windows,
              const WindowInspector::PasswordFocus* focus);
    // The window on screen that holds the focused password field, given the window in use of the
    // application in front; absent when no window on screen is known to hold it.
    std::optional<Window> holderOf(const WindowInspector::PasswordFocus& focus, const FrontmostApp& app,
                                   const std::optional<Window>& front,
                                   const std::vector<platform::WindowServerWindow>& windows) const;

    // Processes are looked up again once this many are known.
    static constexpr std::size_t promptCacheLimit = 200;

    WindowInspector& inspector_;
    platform::WindowServer& windowServer_;
    platform::Workspace& workspace_;
    // Windows that hold or held a password field, with their process (an id the server gives again to
    // a window of another process is another window) and what they showed then.
    std::map<Window, Shown> held_;
    std::set<std::uint32_t> toBlank_;
    std::vector<platform::WindowServerWindow> onScreen_;
    // The window of the front application in use at the last call (`frontWindowOf`), and whether it
    // was asked for its focused field yet.
    std::optional<Window> front_;
    bool frontAsked_ = false;
    // pid -> (window class, is a prompt).
    std::map<std::int32_t, std::pair<std::string, bool>> prompts_;
};

} // namespace vesperline
