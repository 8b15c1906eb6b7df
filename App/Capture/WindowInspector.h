#pragma once

#include "Capture/AXWindow.h"
#include "Capture/WindowSnapshot.h"
#include "Platform/Accessibility.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "Support/Time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesperline {

// Synchronous reads of other applications' windows through accessibility: the frontmost window's
// title and frame, whether a password field has the keyboard focus, a window's visible text under
// node, character and time budgets, and a browser window's page address and private-window marker.
// Every failure of the platform reads as an absent value; nothing is logged or thrown. Stateless:
// each call builds its results afresh.
class WindowInspector {
  public:
    struct Page {
        // A web or file address only: browsers also give their own interface documents as addresses.
        std::optional<std::string> url;
        // Absent when it could not be determined.
        std::optional<bool> privateMarker;
        // Nothing below the window could be read: its application keeps its tree to itself
        // (Chromium-based programs until they are asked for it at their start).
        bool showsNoTree = false;
        // The window holds a web document (searched windows only).
        bool webDocument = false;

        bool operator==(const Page&) const = default;
    };

    // The page a browser window shows: its web document, and where it lies on screen.
    struct ShownPage {
        platform::AccessibleElement element;
        std::optional<ostrel::Rect> frame;

        bool operator==(const ShownPage&) const = default;
    };

    struct Text {
        std::string text;
        int nodesVisited = 0;
        bool complete = true;
        // The web page shown in the window, when it was read: a browser builds the tree of a page
        // some time after it names the page.
        std::optional<ShownPage> shownPage;
        // The window holds a web document: it is a browser's, whatever its application says it is.
        bool webDocument = false;
        // A part of the window that is shown withholds its children from reads (a spreadsheet's
        // cells): its text is only in the picture.
        bool unlistedContent = false;

        bool operator==(const Text&) const = default;
    };

    // What is known of the window holding a focused password field.
    struct PasswordFocus {
        // The process of the window holding the field, else of the field's own application (a page
        // another process draws reaches the bus through a proxy of its own); absent when neither can
        // be told.
        std::optional<std::int32_t> pid;
        // The title of the window holding the field or, where the way up cannot be read (a sandbox
        // shows its application under its proxy's process), of the active window of the field's
        // application; absent when neither was read.
        std::optional<std::string> windowTitle;
        // Whether that window is the one its toolkit marks as in use; absent when it cannot be read.
        std::optional<bool> windowActive;
        // The web page the field lies in, when it lies in one, and its address then.
        std::optional<platform::AccessibleElement> page;
        std::optional<std::string> pageAddress;

        bool operator==(const PasswordFocus&) const = default;
    };

    // The budgets of the capture pipeline's text read.
    static constexpr int readTextMaxNodes = 1500;
    static constexpr int readTextMaxCharacters = 30000;
    static constexpr double readTextSeconds = 0.07;

    // `clock` gives the uptime the text walk's deadline is measured in; `workspace` tells which
    // browsers were started for private browsing only (without it, none is known to be).
    WindowInspector(platform::Accessibility& accessibility, platform::WindowServer& windowServer,
                    const ostrel::Clock& clock, platform::Workspace* workspace = nullptr);
    WindowInspector(const WindowInspector&) = delete;
    WindowInspector& operator=(const WindowInspector&) = delete;

    // Whether other applications' windows can be read at all.
    bool isTrusted() { return accessibility_.isTrusted(); }
    std::optional<ostrel::Rect> frameOf(const platform::AccessibleElement& element);
    // The accessibility windows of a process; empty without permission.
    std::vector<AXWindow> windows(std::int32_t pid);
    // The process's front ordinary window from the window list, passing over windows smaller than
    // 80 x 60; all absent when there is none. Never has an element.
    WindowSnapshot windowListFrame(std::int32_t pid);
    // The process's focused (else main) window, with the window list filling what accessibility lacks.
    WindowSnapshot snapshot(std::int32_t pid);
    // The password field that has the keyboard focus, across all applications, and what tells which
    // window holds it; absent when none has. Toolkits tell no one when their window merely goes behind
    // another one, or closes while its process goes on (a prompt cancelled), so the last field to take
    // the focus may be in a window no longer in front, or in none at all.
    std::optional<PasswordFocus> focusedPasswordField();
    // Whether the node that the application's active window itself says has the focus is a password
    // field: a toolkit may focus the field before the window shows and tell no one. Absent when the
    // window cannot be read (the application may not have joined the accessibility bus yet).
    std::optional<bool> activeWindowFocusesPasswordField(std::int32_t pid);
    // The address of the document a node shows (a web page's), as its application gives it now;
    // absent when it cannot be read.
    std::optional<std::string> documentAddress(const platform::AccessibleElement& element);
    // A text node's text; for more than 6,000 characters only its visible range.
    std::optional<std::string> elementText(const platform::AccessibleElement& element);
    // The page a browser window shows and whether the window is private: marked so in its tree, or
    // its process started for private browsing only (such a browser marks no window).
    Page browserPage(const platform::AccessibleElement& window, bool search);
    // The visible text of a window; with `pageOnly` (a browser's window) only the text of the page it
    // shows, never its tab strip, address bar or toolbars, which name other pages.
    Text readText(const platform::AccessibleElement& window, std::optional<ostrel::Rect> visible,
                  int maxNodes, int maxCharacters, double seconds, bool pageOnly = false);
    // The page a browser window shows: the first web document, breadth first, that is showing and
    // not in a tab behind the selected one, without entering pages or menus; absent when none is
    // found within 300 nodes.
    std::optional<ShownPage> shownPage(const platform::AccessibleElement& window);
    // A page found before, read again: absent once it is no longer shown.
    std::optional<ShownPage> stillShown(const platform::AccessibleElement& page);
    // Where a shown page lies on screen: its own extents, or where the browser gives none (Firefox,
    // for a page it has just laid out) those of the nearest node around it that has some, short of
    // the window itself, which holds the tab strip too. Absent when neither can be had.
    std::optional<ostrel::Rect> pageArea(const ShownPage& page);

  private:
    // The window (a child of its application's root) that holds the node, across the processes a
    // toolkit joins into one tree, and the nearest web page on the way up to it; no window when the
    // way up cannot be read.
    struct Enclosing {
        std::optional<platform::AccessibleElement> window;
        std::optional<platform::AccessibleElement> page;
    };
    Enclosing enclosing(const platform::AccessibleElement& element);

    platform::Accessibility& accessibility_;
    platform::WindowServer& windowServer_;
    const ostrel::Clock& clock_;
    platform::Workspace* workspace_;
};

} // namespace vesperline
