// Which windows ask for a secret: held password fields, prompts without accessibility and programs
// holding the keyboard, on a fake tree, window list and workspace.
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
constexpr std::uint32_t vaultWindow = 10;
constexpr std::uint32_t terminalWindow = 20;
constexpr std::uint32_t askpassWindow = 30;

const FrontmostApp vaultApp{vault, std::string("org.example.Vault"), std::string("Vault")};
const FrontmostApp terminalApp{terminal, std::string("xterm"), std::string("XTerm")};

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

    platform::FakeAccessibility ax;
    platform::FakeWindowServer windowServer;
    platform::FakeWorkspace workspace;
    ostrel::SystemClock clock;
    WindowInspector inspector{ax, windowServer, clock};
    SecureWindows secure{inspector, windowServer, workspace};
    AccessibleElement vaultElement;
    AccessibleElement passwordField;
};

TEST_F(SecureWindowsTest, AWindowThatHeldAPasswordFieldStaysSecureUntilItCloses) {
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
