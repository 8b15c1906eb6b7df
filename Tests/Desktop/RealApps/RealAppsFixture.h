#pragma once

#include "DesktopSession.h"
#include "ReadMemory.h"
#include "RealPrograms.h"

#include "Capture/WindowInspector.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11WindowServer.h"
#include "Runtime/SystemClock.h"
#include "Storage/MemoryStore.h"
#include "Support/BGRAImage.h"
#include "Support/TemporaryDirectory.h"

#include <QProcess>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesperline::desktoptest {

// The built application recording a desktop where real programs run, started fresh for each test with
// its own data folder, settings and home, and read back afterwards: its database, its index and the
// pictures it stored. Each test prints, per program, the moments kept, the secret words among them and
// the share of moments with accessibility text (ctest -V shows them), and what the status said for each
// window not recorded.
class RealAppsFixture : public ::testing::Test {
  protected:
    RealAppsFixture();
    ~RealAppsFixture() override;

    std::filesystem::path data() const { return folder.path() / "data"; }
    std::filesystem::path config() const { return folder.path() / "config"; }
    std::filesystem::path home() const { return folder.path() / "home"; }

    // The app with these excluded sites and these settings besides, as the user left them.
    void startApplication(const std::vector<std::string>& excludedSites, const nlohmann::json& settings = {});
    std::int32_t appPid() const { return static_cast<std::int32_t>(app.processId()); }
    // The app started on a desktop whose accessibility is off, as on a desktop without assistive
    // programs: it turns it on while it records. Its own window is put aside, so that the blank the
    // capturer draws over it never stands for another one.
    void startRecording(const std::vector<std::string>& excludedSites, const nlohmann::json& settings = {});
    // The terminal the user types in, below the browsers' place.
    void openTerminal(RealPrograms& programs);
    // Ends the app as the session ends it, so that its segments are finished and readable.
    void quitApplication();

    // The middle of the control named `name` in the window titled `window` (any window when empty) of
    // the process `pid` (the app's when 0), once it shows; read through accessibility as an assistive
    // program reads it.
    std::optional<ostrel::Rect> controlNamed(const std::string& window, const std::string& name,
                                             std::int32_t pid = 0);
    // Clicks that control with the mouse, as the user does; false when it did not show.
    bool clickOn(const std::string& window, const std::string& name, std::int32_t pid = 0);
    // The app's settings, in front at the right of the screen, showing the pane named `pane`; 0 when
    // they did not open.
    unsigned long openSettings(const std::string& pane);
    // Records the browser named `name` although its private windows cannot be told apart, as a user
    // does: the Privacy settings, "Record <name> anyway", the question answered "Record anyway". The
    // settings are put away afterwards; false when a control did not show.
    bool recordAnyway(const std::string& name);
    // Excludes an application as a user does: the Privacy settings, "Add app…", "Choose from
    // Applications…", `typed` into its search, the application named `name` picked. The settings are
    // put away afterwards.
    void excludeThroughPicker(const QString& typed, const std::string& name);

    // What the app's own windows say (its status line among it), read through accessibility.
    std::string appText();
    bool appSays(const std::string& words) { return appText().find(words) != std::string::npos; }
    // Waits until the app's status says `words` while `window` is in front, and prints the whole status
    // line for the run's figures.
    bool statusSays(const std::string& window, const std::string& words, double seconds = 30);
    // The kept moments of the applications whose id is like `bundle` (a LIKE pattern, in any case), for
    // a failure's message.
    std::string momentsOf(const std::string& bundle);

    template <typename Value, typename Read> Value read(Read body, Value fallback) {
        return readMemory(data(), body, fallback);
    }
    std::int64_t count(const std::string& sql, const std::vector<ostrel::SQLValue>& values = {});
    std::size_t found(const std::string& words);
    // The newest moment of the window titled `title` kept after `since`, or 0.
    std::int64_t momentOf(const std::string& title, double since);
    // Every moment kept after `since`, oldest first.
    std::vector<std::int64_t> momentsSince(double since);
    std::optional<ostrel::BGRAImage> picture(std::int64_t frameID);

    // The browser window titled `title`, once it is there, put in front where the browsers stand; 0 when
    // it did not come within `seconds`.
    static unsigned long browserInFront(const QString& title, double seconds = 30);
    // Firefox's private window in front, showing the diary page of the loopback server at
    // `serverURL`, once the status says it is not recorded; its window, or 0.
    unsigned long privateDiaryInFront(RealPrograms& programs, const std::string& serverURL);
    // Types an address into the address bar that has the keyboard focus, at a typist's pace (the bar
    // completes what it is given), and opens it.
    static void openTyped(const QString& address);
    // Brings the terminal in front, types in it, and waits for a moment of it kept from then on.
    std::int64_t terminalMoment(const std::string& typed);

    // The terminal's picture `moment`, once the app has finished its segments: blank at `hidden` (a
    // point of the screen where a window that must not be kept shows), while the terminal in front keeps
    // its picture. Returns 1 for a leak.
    int expectHiddenBehindTheTerminal(std::int64_t moment, const char* behind, double x = 700,
                                      double y = 300);
    // The letters of what text recognition reads in the stored picture of `moment`, read whole as a
    // person reading it would, in upper case and without spaces; absent when it has no picture.
    std::optional<std::string> lettersInPicture(std::int64_t moment);
    // How many of `words` can be read in the stored pictures of `moments`, each read whole by text
    // recognition as a person reading the picture would; each must be in none.
    std::int64_t secretsInPictures(const std::vector<std::int64_t>& moments,
                                   const std::vector<const char*>& words);
    // How often the words were kept anywhere: titles, addresses, text, activity, the index; each must be
    // nowhere.
    std::int64_t secretsStored(const std::vector<const char*>& words);
    // Prints the leaks, the secret words stored or read in the pictures of `moments` counted among them,
    // and what the run kept.
    void reportLeaks(int leaks, const std::vector<const char*>& secrets,
                     const std::vector<std::int64_t>& moments);
    // What one run kept, one line per program: moments, secret words among them, and the share of
    // moments whose text came from accessibility.
    void printFigures(const std::vector<const char*>& words);

    // Runs this test again inside a desktop of its own started with these scripts/desktop-session
    // options, and expects it to pass there.
    static void runInSession(const QStringList& options);

    testsupport::TemporaryDirectory folder;
    QProcess app;
    std::shared_ptr<platform::X11Connection> x11 = platform::X11Connection::open();
    platform::X11WindowServer windowServer{x11};
    platform::AtspiAccessibility accessibility;
    WindowInspector inspector{accessibility, windowServer, systemClock()};
    unsigned long terminal = 0;
    unsigned long ownWindow = 0;
};

double now();

} // namespace vesperline::desktoptest
