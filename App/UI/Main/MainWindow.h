#pragma once

#include "Model/AppModel.h"

#include <QWidget>

#include <functional>
#include <map>

class QSplitter;
class QStackedWidget;

namespace vesperline {

class SidebarList;
class SidebarStatus;

// The main window: a sidebar listing the five sections (Search, Timeline, Journal, Ask, Resources)
// with the recorder's status block at its foot, beside the screen of the section shown. The section
// is the app model's alone: picking a row sets it, and whatever sets it elsewhere (a search result
// opened in the timeline, a journal hour) moves the highlight and the screen with it. A section's
// screen is built the first time it is shown and kept, hidden while another section is shown, for
// the life of the window: what the user left there (Ask's conversation, the journal's day and its
// summary) is there when they come back, and each showing lets the screen load afresh what it
// shows. The window's title names the section ("Search — Vesperline").
//
// Locked, the window shows nothing of the memory: the sections and their screens give way to a page
// that says so, with Unlock and Quit, while the status block stays, so that recording and its
// pause are never out of sight; the title is "Locked — Vesperline".
class MainWindow final : public QWidget {
    Q_OBJECT

  public:
    // Builds the screen of a section as a child of `parent`.
    using ScreenFactory = std::function<QWidget*(AppModel::Section section, QWidget* parent)>;

    // The size a new window opens at, and the least it may be made.
    static constexpr QSize defaultSize{1200, 780};
    static constexpr QSize minimumWindowSize{920, 620};
    // The sidebar's width may be dragged between these; it starts at the ideal one.
    static constexpr int sidebarMinimumWidth = 200;
    static constexpr int sidebarIdealWidth = 220;
    static constexpr int sidebarMaximumWidth = 280;
    // The least room a section's screen is given.
    static constexpr QSize detailMinimumSize{640, 520};

    // The section's symbol in the sidebar.
    static QString symbol(AppModel::Section section);
    // "Search — Vesperline": the section's title and the application's name.
    static QString title(AppModel::Section section);

    // The model must outlive the window. A window made locked builds no screen until it is unlocked.
    MainWindow(AppModel& model, ScreenFactory makeScreen, bool locked = false, QWidget* parent = nullptr);

    // The screen of the section shown now; the locked page while locked.
    QWidget* screen() const;

    bool locked() const { return locked_; }
    void setLocked(bool locked);

  signals:
    // The locked page's Unlock button was clicked.
    void unlockRequested();

  private:
    void showSection();
    QWidget* makeLockedPage();

    AppModel& model_;
    ScreenFactory makeScreen_;
    SidebarList* sidebar_;
    SidebarStatus* status_;
    QStackedWidget* detail_;
    QWidget* lockedPage_;
    bool locked_;
    // The screens built so far, by section.
    std::map<AppModel::Section, QWidget*> screens_;
};

} // namespace vesperline
