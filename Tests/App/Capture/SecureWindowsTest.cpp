// Which windows ask for a secret: password fields and the windows that hold them until they show
// something else, prompts without accessibility and programs holding the keyboard, on a fake tree,
// window list and workspace.
#include "Capture/SecureWindows.h"
#include "Platform/Fake/FakeAccessibility.h"
#include "Platform/Fake/FakeWindowServer.h"
#include "Platform/Fake/FakeWorkspace.h"

#include <gtest/gtest.h>

namespace vesperline {
namespace {

using platform::AccessibleElement;
using platform::AccessibleRole;
using platform::FakeAccessibleNode;
using platform::WindowServerWindow;
using platform::WindowType;

constexpr std::int32_t vault = 50;   // an application with a password entry that can be revealed
constexpr std::int32_t terminal = 7; // no accessibility of its own
constexpr std::int32_t askpass = 60; // a prompt without accessibility
constexpr std::int32_t browser = 70;
constexpr std::int32_t zenity = 80; // a prompt of a script, with accessibility
constexpr std::uint32_t vaultWindow = 10;
constexpr std::uint32_t terminalWindow = 20;
constexpr std::uint32_t askpassWindow = 30;
constexpr std::uint32_t browserWindow = 40;
constexpr std::uint32_t zenityWindow = 50;

const FrontmostApp vaultApp{vault, std::string("org.example.Vault"), std::string("Vault")};
const FrontmostApp terminalApp{terminal, std::string("xterm"), std::string("XTerm")};
const FrontmostApp browserApp{browser, std::string("org.example.Browser"), std::string("Browser")};
const FrontmostApp zenityApp{zenity, std::string("zenity"), std::string("Zenity")};

WindowServerWindow listed(std::uint32_t id, std::int32_t pid, std::string ownerName, std::string title) {
    return {id,
            pid,
            ostrel::Rect{100, 100, 400, 300},
            std::nullopt,
            WindowType::normal,
            std::move(ownerName),
            std::move(title)};
}

class SecureWindowsTest : public ::testing::Test {
  protected:
    SecureWindowsTest() {
        workspace.applications[vault] = {vault, "org.example.Vault", "Vault"};
        workspace.applications[terminal] = {terminal, "xterm", "XTerm"};
        FakeAccessibleNode window(AccessibleRole::window);
        window.pid = vault;
        vaultElement = ax.add(window);
        FakeAccessibleNode field(AccessibleRole::secureTextField);
        field.pid = vault;
        passwordField = ax.add(field, ax.add(AccessibleRole::other, vaultElement));
        ax.focusedWindowByPid[vault] = vaultElement;
    }

    // The vault in front of the terminal, or the terminal in front of it.
    void vaultInFront() {
        windowServer.windows = {listed(vaultWindow, vault, "Vault", "Unlock"),
                                listed(terminalWindow, terminal, "XTerm", "xterm")};
    }
    void terminalInFront() {
        windowServer.windows = {listed(terminalWindow, terminal, "XTerm", "xterm"),
                                listed(vaultWindow, vault, "Vault", "Unlock")};
    }

    // A window of the process `pid` with an accessible tree that holds a page at `address` (none when
    // absent), with a password field in it; the window is named `title`, with `active` as its state.
    struct Tree {
        AccessibleElement window;
        AccessibleElement page;
        AccessibleElement field;
    };
    Tree windowWithField(std::int32_t pid, const std::string& title, std::optional<bool> active,
                         std::optional<std::string> address = std::nullopt) {
        FakeAccessibleNode application(AccessibleRole::application);
        application.pid = pid;
        FakeAccessibleNode window(AccessibleRole::window);
        window.pid = pid;
        window.title = title;
        window.active = active;
        Tree tree;
        tree.window = ax.add(window, ax.add(application));
        FakeAccessibleNode page(address ? AccessibleRole::webArea : AccessibleRole::other);
        page.pid = pid;
        page.document = std::move(address);
        tree.page = ax.add(page, tree.window);
        FakeAccessibleNode field(AccessibleRole::secureTextField);
        field.pid = pid;
        tree.field = ax.add(field, tree.page);
        return tree;
    }

    platform::FakeAccessibility ax;
    platform::FakeWindowServer windowServer;
    platform::FakeWorkspace workspace;
    ostrel::SystemClock clock;
    WindowInspector inspector{ax, windowServer, clock};
    SecureWindows secure{inspector, windowServer, workspace};
    AccessibleElement vaultElement;
    AccessibleElement passwordField;
};

TEST_F(SecureWindowsTest, APromptThatKeepsItsTitleStaysSecureWithItsFieldRevealedUntilItCloses) {
    vaultInFront();
    EXPECT_FALSE(secure.frontIsSecure(vaultApp)) << "its field is not focused yet";
    EXPECT_TRUE(secure.windowsToBlank().empty());

    ax.focused = passwordField;
    EXPECT_TRUE(secure.frontIsSecure(vaultApp));
    // The eye button: the passphrase shows in a plain text field, which keeps the focus.
    ax.at(passwordField).role = AccessibleRole::textField;
    EXPECT_TRUE(secure.frontIsSecure(vaultApp)) << "revealed";
    ax.focused = ax.add(AccessibleRole::other, vaultElement);
    EXPECT_TRUE(secure.frontIsSecure(vaultApp)) << "the focus left the field";

    // Left behind another window: the terminal is kept, the vault's window blanked.
    terminalInFront();
    EXPECT_FALSE(secure.frontIsSecure(terminalApp));
    EXPECT_EQ(secure.windowsToBlank(), std::set<std::uint32_t>{vaultWindow});
    // Minimised: off screen, still open, still secure when it comes back.
    windowServer.windows = {listed(terminalWindow, terminal, "XTerm", "xterm")};
    windowServer.open = std::vector<std::uint32_t>{terminalWindow, vaultWindow};
    EXPECT_FALSE(secure.frontIsSecure(terminalApp));
    vaultInFront();
    EXPECT_TRUE(secure.frontIsSecure(vaultApp));

    // Closed; the server hands its id to the next window, of the same program or another one.
    windowServer.windows = {listed(terminalWindow, terminal, "XTerm", "xterm")};
    windowServer.open = std::vector<std::uint32_t>{terminalWindow};
    EXPECT_FALSE(secure.frontIsSecure(terminalApp));
    EXPECT_TRUE(secure.windowsToBlank().empty());
    windowServer.open.reset();
    vaultInFront();
    EXPECT_FALSE(secure.frontIsSecure(vaultApp)) << "a new window of the same id";
}

TEST_F(SecureWindowsTest, ABrowserWindowIsKeptOnceItShowsAnotherPageThanTheOneThatHeldTheSignInField) {
    const std::string login = "http://localhost/login.html";
    const Tree tree = windowWithField(browser, "Sign In - Browser", true, login);
    WindowServerWindow shown = listed(browserWindow, browser, "Browser", "Sign In - Browser");
    shown.active = true;
    windowServer.windows = {shown, listed(terminalWindow, terminal, "XTerm", "xterm")};
    ax.focused = tree.field;
    EXPECT_TRUE(secure.frontIsSecure(browserApp));
    EXPECT_EQ(secure.windowsToBlank(), std::set<std::uint32_t>{browserWindow});
    // The page still shows the field, whatever has the focus and whatever the field shows.
    ax.focused = tree.page;
    EXPECT_TRUE(secure.frontIsSecure(browserApp)) << "the focus left the field";
    ax.at(tree.page).document.reset();
    EXPECT_TRUE(secure.frontIsSecure(browserApp)) << "a page that cannot be read has not changed";
    ax.at(tree.page).document = login;

    // The same title, another address: the page went on to another one.
    ax.at(tree.page).document = "http://localhost/welcome.html";
    EXPECT_FALSE(secure.frontIsSecure(browserApp));
    EXPECT_TRUE(secure.windowsToBlank().empty());

    // Signed in again, then another page under another title; the page node stays.
    ax.focused = tree.field;
    EXPECT_TRUE(secure.frontIsSecure(browserApp));
    ax.focused = tree.page;
    windowServer.windows[0].title = "Harbour Notes - Browser";
    EXPECT_FALSE(secure.frontIsSecure(browserApp)) << "kept at the next moment";
    EXPECT_TRUE(secure.windowsToBlank().empty());

    // The field focused while the title changes marks the window again, under its new title.
    ax.focused = tree.field;
    windowServer.windows[0].title = "Sign In Again - Browser";
    EXPECT_TRUE(secure.frontIsSecure(browserApp));
    ax.focused.reset();
    EXPECT_TRUE(secure.frontIsSecure(browserApp));
}

TEST_F(SecureWindowsTest, APromptOfAnotherProgramOverAWindowMarksThePromptsWindowOnly) {
    // The prompt shows over the browser before the window manager makes it the active window.
    const Tree prompt = windowWithField(zenity, "Password", true);
    WindowServerWindow shown = listed(browserWindow, browser, "Browser", "Harbour Notes - Browser");
    shown.active = true;
    windowServer.windows = {listed(zenityWindow, zenity, "Zenity", "Password"), shown};
    ax.focused = prompt.field;
    EXPECT_FALSE(secure.frontIsSecure(browserApp)) << "the browser's window holds no field";
    EXPECT_EQ(secure.windowsToBlank(), std::set<std::uint32_t>{zenityWindow});
    windowServer.windows[1].active = false;
    windowServer.windows[0].active = true;
    EXPECT_TRUE(secure.frontIsSecure(zenityApp));
    EXPECT_EQ(secure.windowsToBlank(), std::set<std::uint32_t>{zenityWindow});

    // Cancelled: the prompt's window closes while its process goes on (a keyring's prompter), and its
    // field keeps the focus in a window that still says it is active.
    shown.active = true;
    windowServer.windows = {shown};
    windowServer.open = std::vector<std::uint32_t>{browserWindow};
    for (int moment = 0; moment < 2; ++moment) {
        EXPECT_FALSE(secure.frontIsSecure(browserApp)) << "moment " << moment;
        EXPECT_TRUE(secure.windowsToBlank().empty());
    }
}

TEST_F(SecureWindowsTest, AFieldOfAProcessShowingNoWindowIsTheFrontWindowsOnlyWhenItsWindowIsNamedSo) {
    constexpr std::int32_t proxy = 90; // a sandbox's proxy, or a prompter whose window closed
    struct Case {
        const char* what;
        std::optional<std::int32_t> pid;
        std::optional<std::string> title;
        std::optional<bool> active;
        bool secure;
        std::set<std::uint32_t> blanked;
    };
    const std::vector<Case> cases{
        {"a sandboxed vault", proxy, "Unlock", true, true, {vaultWindow}},
        {"its state unread", proxy, "Unlock", std::nullopt, true, {vaultWindow}},
        {"a prompt closed", proxy, "Login Keyring", true, false, {}},
        {"a window not in use", proxy, "Unlock", false, false, {}},
        {"nothing told", std::nullopt, "", std::nullopt, true, {}},
    };
    for (const Case& c : cases) {
        SecureWindows fresh{inspector, windowServer, workspace};
        vaultInFront();
        const Tree tree = windowWithField(proxy, *c.title, c.active);
        for (const AccessibleElement& node : {tree.window, tree.page, tree.field}) {
            ax.at(node).pid = c.pid;
        }
        ax.focused = tree.field;
        EXPECT_EQ(fresh.frontIsSecure(vaultApp), c.secure) << c.what;
        EXPECT_EQ(fresh.windowsToBlank(), c.blanked) << c.what;
    }
}

TEST_F(SecureWindowsTest, TheMarkGoesToTheWindowInUseNotToAnotherOfTheProgramStackedAboveIt) {
    constexpr std::uint32_t vaultOnTop = 11; // the program's other window, kept above the one in use
    WindowServerWindow unlock = listed(vaultWindow, vault, "Vault", "Unlock");
    unlock.active = true;
    windowServer.windows = {listed(vaultOnTop, vault, "Vault", "Entries"), unlock};
    ax.focused = passwordField;
    EXPECT_TRUE(secure.frontIsSecure(vaultApp));
    EXPECT_EQ(secure.windowsToBlank(), std::set<std::uint32_t>{vaultWindow});

    // The passphrase revealed, then the window above closed: the one that held the field stays secure.
    ax.at(passwordField).role = AccessibleRole::textField;
    windowServer.windows = {unlock};
    EXPECT_TRUE(secure.frontIsSecure(vaultApp));
    EXPECT_EQ(secure.windowsToBlank(), std::set<std::uint32_t>{vaultWindow});
}

TEST_F(SecureWindowsTest, AnIdShownByAnotherProcessIsAnotherWindow) {
    vaultInFront();
    ax.focused = passwordField;
    EXPECT_TRUE(secure.frontIsSecure(vaultApp));
    ax.focused.reset();
    // Still listed as open, but the id now belongs to a window of the terminal.
    windowServer.open = std::vector<std::uint32_t>{vaultWindow};
    windowServer.windows = {listed(vaultWindow, terminal, "XTerm", "xterm")};
    EXPECT_FALSE(secure.frontIsSecure(terminalApp));
    EXPECT_TRUE(secure.windowsToBlank().empty());
}

TEST_F(SecureWindowsTest, AFieldFocusedBeforeTheWindowShowedIsFoundWhenTheWindowComesInFront) {
    // No focus event was heard: the window itself says which node has the focus.
    ax.at(passwordField).focusedState = true;
    terminalInFront();
    EXPECT_FALSE(secure.frontIsSecure(terminalApp));
    vaultInFront();
    EXPECT_TRUE(secure.frontIsSecure(vaultApp));
    EXPECT_TRUE(secure.windowsToBlank().count(vaultWindow));
    ax.at(passwordField).focusedState = false;
    EXPECT_TRUE(secure.frontIsSecure(vaultApp)) << "it has held a password field";
}

TEST_F(SecureWindowsTest, AWindowIsAskedForItsFocusOnceEachTimeItComesInFrontAndUntilItCanBeRead) {
    ax.focusedWindowByPid.erase(vault); // not on the accessibility bus yet
    vaultInFront();
    EXPECT_FALSE(secure.frontIsSecure(vaultApp));
    EXPECT_FALSE(secure.frontIsSecure(vaultApp));
    EXPECT_EQ(ax.focusedDescendantReads, 0);
    ax.focusedWindowByPid[vault] = vaultElement;
    EXPECT_FALSE(secure.frontIsSecure(vaultApp));
    EXPECT_FALSE(secure.frontIsSecure(vaultApp));
    EXPECT_EQ(ax.focusedDescendantReads, 1) << "read once, then known";

    terminalInFront();
    EXPECT_FALSE(secure.frontIsSecure(terminalApp));
    vaultInFront();
    ax.at(passwordField).focusedState = true;
    EXPECT_TRUE(secure.frontIsSecure(vaultApp)) << "asked again when it came back in front";
}

TEST_F(SecureWindowsTest, APasswordPromptIsSecureWithoutAccessibility) {
    ax.trusted = false;
    workspace.applications[askpass] = {askpass, "x11-ssh-askpass", "x11-ssh-askpass"};
    windowServer.windows = {listed(askpassWindow, askpass, "SshAskpass", "OpenSSH Authentication Passphrase"),
                            listed(terminalWindow, terminal, "XTerm", "xterm")};
    const FrontmostApp prompt{askpass, std::string("x11-ssh-askpass"), std::string("x11-ssh-askpass")};
    EXPECT_TRUE(secure.frontIsSecure(prompt));
    EXPECT_EQ(secure.windowsToBlank(), std::set<std::uint32_t>{askpassWindow});

    // Behind the terminal: blanked; known by its window class even when its application is not.
    workspace.applications[askpass] = {askpass, "askpass-wrapper", "Askpass"};
    windowServer.windows = {
        listed(terminalWindow, terminal, "XTerm", "xterm"),
        listed(askpassWindow, askpass, "SshAskpass", "OpenSSH Authentication Passphrase")};
    EXPECT_FALSE(secure.frontIsSecure(terminalApp));
    EXPECT_EQ(secure.windowsToBlank(), std::set<std::uint32_t>{askpassWindow});
    // A prompt whose window names no class, known by its application's ids.
    windowServer.windows = {listed(askpassWindow, 61, "", "Passphrase")};
    workspace.applications[61] = {61, "org.kde.ksshaskpass", "KSshAskPass"};
    EXPECT_TRUE(secure.frontIsSecure({61, std::string("org.example.Unlock"), std::string("Unlock")}));

    windowServer.windows = {listed(terminalWindow, terminal, "XTerm", "xterm")};
    EXPECT_FALSE(secure.frontIsSecure(terminalApp));
    EXPECT_TRUE(secure.windowsToBlank().empty()) << "closed";
}

TEST_F(SecureWindowsTest, AProgramHoldingTheKeyboardWithNoMenuOpenAsksForASecret) {
    terminalInFront();
    const std::vector<std::pair<platform::KeyboardGrab, bool>> cases{
        {{false, false}, false},
        {{true, false}, true}, // a prompt no list names, its window in front or not
        {{true, true}, false}, // a menu, a list or a window switcher is open
    };
    for (const auto& [grab, expected] : cases) {
        windowServer.grab = grab;
        EXPECT_EQ(secure.frontIsSecure(terminalApp), expected)
            << "held elsewhere " << grab.heldElsewhere << ", pop-up " << grab.popupShown;
    }
    EXPECT_TRUE(secure.windowsToBlank().empty()) << "no window is marked for it";
}

} // namespace
} // namespace vesperline
