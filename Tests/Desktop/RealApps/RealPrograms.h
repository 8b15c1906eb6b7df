#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "Support/Rect.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace vesperline::desktoptest {

// Programs of the desktop, started as a user starts them (a browser without any accessibility flag)
// but each with a fresh profile under `home`, with nothing that reaches beyond the loopback network:
// no first-run pages, updates, telemetry or background fetches, and every other address sent to a
// proxy that does not exist. Each program ends with this object.
class RealPrograms {
  public:
    explicit RealPrograms(std::filesystem::path home);
    ~RealPrograms();
    RealPrograms(const RealPrograms&) = delete;
    RealPrograms& operator=(const RealPrograms&) = delete;

    // Whether every program the tests drive is installed (scripts/install-deps installs them).
    static QStringList missing();

    // Firefox ESR showing `url`; once it runs, later calls open `url` in a new window of it (a private
    // window when `privateWindow`).
    void firefox(const QString& url, bool privateWindow = false);
    // Once Firefox runs, a new tab of its window last used, showing `url` in front of its other tabs.
    void firefoxTab(const QString& url);
    // Chromium showing `url`, started with `flags` besides those that keep it to itself.
    void chromium(const QString& url, const QStringList& flags = {});
    // GNOME Web showing `url`; once it runs, later calls open `url` in a new window of it. An incognito
    // window is a browser of its own, as GNOME Web's incognito mode starts one.
    void epiphany(const QString& url, bool incognito = false);
    // Dillo showing `url`.
    void dillo(const QString& url);
    // Falkon showing `url`; once it runs, a later call hands `url` to it. A private window is a browser
    // of its own, as Falkon's "New Private Window" starts one.
    void falkon(const QString& url, bool privateWindow = false);
    // NetSurf showing `url`.
    void netsurf(const QString& url);
    // Links 2 in graphics mode showing `url`.
    void links(const QString& url);
    // qutebrowser showing `url`, with a fresh profile that shows no quick start page; once it runs,
    // later calls open `url` in a new window of it (a private window when `privateWindow`).
    void qutebrowser(const QString& url, bool privateWindow = false);
    // LibreOffice Writer showing `file`, with a fresh profile that shows no tips at its start; once
    // LibreOffice runs, it opens the file in a window of that same process.
    void writer(const std::filesystem::path& file);
    // LibreOffice Calc showing `file`, the same way.
    void calc(const std::filesystem::path& file);
    void mousepad(const std::filesystem::path& file);
    // An xterm titled `title` at this place, in characters and points.
    void xterm(const QString& title, int columns, int rows, int x, int y);
    // The pinentry-qt dialog titled `title`, asking for a passphrase with `description`, as GnuPG asks.
    void pinentry(const QString& title, const QString& description);
    // x11-ssh-askpass asking with `prompt`, as ssh asks for a key's passphrase.
    void sshAskpass(const QString& prompt);
    // zenity asking for a password in a dialog titled `title`, as a script asks for one.
    void zenityPassword(const QString& title);
    // rofi listing the windows to switch to (`-show window`) at the bottom right of the screen: in a
    // pop-up of its own that holds the keyboard, or in a window the window manager manages with
    // `normalWindow`.
    void rofiWindowList(bool normalWindow);
    // jgmenu showing a menu of these items as it is given them, one window's title each, as a script
    // that feeds it the window list does.
    void jgmenu(const QStringList& items);
    // tint2 as a panel along the bottom of the screen that holds a task list alone, each task's title
    // in black on white in a large type, as readable as a person reads it.
    void tint2TaskList();
    // lxpanel as it comes: along the bottom of the screen, its task list among its other plugins.
    void lxpanel();

  private:
    QProcess& start(const QString& program, const QStringList& arguments);
    QProcess& start(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment);
    void office(const QString& launcher, const std::filesystem::path& file);
    // Runs a second start of a program that hands `arguments` to its running instance and ends.
    void handOver(const QString& program, const QStringList& arguments);
    QProcessEnvironment environment() const;

    std::filesystem::path home_;
    std::filesystem::path firefoxProfile_;
    bool firefoxRunning_ = false;
    bool epiphanyRunning_ = false;
    bool qutebrowserRunning_ = false;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// The X window with exactly this title once it is shown (waits up to `seconds`), or 0.
unsigned long windowNamed(const QString& title, double seconds = 30);
// The first shown X window whose WM_CLASS has this name or class (waits up to `seconds`), or 0.
unsigned long windowOfClass(const QString& windowClass, double seconds = 30);
// Where a window is on the screen, as the display server tells.
std::optional<ostrel::Rect> placeOf(unsigned long window);
// Moves and sizes a window (its client area) and brings it to the front with the keyboard focus.
void placeInFront(unsigned long window, int x, int y, int width, int height);
void bringToFront(unsigned long window);

} // namespace vesperline::desktoptest
