/*
 * Builds the main window as a splitter. On the left is a sidebar with one row per section and the
 * SidebarStatus block below it; on the right is a QStackedWidget holding the locked page and the
 * section screens. AppModel owns the current section: a sidebar pick sets it, and sectionChanged,
 * like setLocked, runs showSection. showSection is the one place that updates the sidebar
 * highlight, the window title and the page shown. Screens come from the factory the first time
 * their section is shown, then stay in screens_ and in the stack.
 */
#include "UI/Main/MainWindow.h"

#include "SharedKit/AppInfo.h"
#include "UI/Main/SidebarStatus.h"
#include "UI/Shared/EmptyStateView.h"
#include "UI/Shared/SidebarList.h"
#include "UI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vesperline {

QString MainWindow::symbol(AppModel::Section section) {
    switch (section) {
    case AppModel::Section::search:
        return "magnifyingglass";
    case AppModel::Section::timeline:
        return "clock.arrow.circlepath";
    case AppModel::Section::journal:
        return "calendar.day.timeline.left";
    case AppModel::Section::ask:
        return "text.bubble";
    case AppModel::Section::resources:
        return "gauge.with.dots.needle.33percent";
    }
    // Reached only for a value outside the listed sections, giving no symbol.
    return {};
}

QString MainWindow::title(AppModel::Section section) {
    // The pattern goes through tr, so a translation may reorder the section's title and the
    // application's name.
    return tr("%1 — %2").arg(AppModel::title(section), AppInfo::name());
}

MainWindow::MainWindow(AppModel& model, ScreenFactory makeScreen, bool locked, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), makeScreen_(std::move(makeScreen)), locked_(locked) {
    setObjectName("mainWindow");
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);

    // The sidebar: the sections, and under them the status block, which never scrolls away.
    auto* side = new QWidget;
    side->setObjectName("mainSidebar");
    side->setMinimumWidth(sidebarMinimumWidth);
    side->setMaximumWidth(sidebarMaximumWidth);
    side->setBackgroundRole(QPalette::Base);
    side->setAutoFillBackground(true);
    auto* sideLayout = new QVBoxLayout(side);
    // Only the top gets SidebarList::inset; the sides and bottom stay flush.
    sideLayout->setContentsMargins(0, SidebarList::inset, 0, 0);
    sideLayout->setSpacing(0);
    sidebar_ = new SidebarList;
    sidebar_->setObjectName("sectionList");
    // Rows follow allSections' order, so a row's index is the section's position in allSections;
    // both the picked handler and showSection rely on this.
    for (const AppModel::Section section : AppModel::allSections()) {
        sidebar_->addRow(AppModel::title(section), symbol(section));
    }
    sideLayout->addWidget(sidebar_, 1);
    // Takes the list's room while it is hidden (locked), keeping the status block at the foot.
    sideLayout->addStretch(0);
    // The status block sits outside the list, so hiding the list while locked leaves it in view.
    status_ = new SidebarStatus(model_);
    auto* foot = new QVBoxLayout;
    foot->setContentsMargins(SidebarStatus::padding, SidebarStatus::padding, SidebarStatus::padding,
                             SidebarStatus::padding);
    foot->addWidget(status_);
    sideLayout->addLayout(foot);

    detail_ = new QStackedWidget;
    detail_->setObjectName("mainDetail");
    detail_->setMinimumSize(detailMinimumSize);
    // The locked page is the stack's first page; section screens are added after it as they are
    // built.
    lockedPage_ = makeLockedPage();
    detail_->addWidget(lockedPage_);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName("mainSplit");
    // Neither side can be dragged to nothing; the sidebar stays between its minimum and maximum
    // widths and the detail keeps detailMinimumSize.
    split->setChildrenCollapsible(false);
    split->addWidget(side);
    split->addWidget(detail_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The sidebar opens at 220 and the detail at 1200 − 220 = 980; later window growth goes to the
    // detail, whose stretch factor is 1.
    split->setSizes({sidebarIdealWidth, defaultSize.width() - sidebarIdealWidth});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    connect(sidebar_, &SidebarList::picked, this,
            [this](int row) { model_.setSection(AppModel::allSections()[std::size_t(row)]); });
    connect(&model_, &AppModel::sectionChanged, this, &MainWindow::showSection);
    // Shows the starting section, or only the locked page if the window was made locked, in which
    // case no screen is built yet.
    showSection();
}

// Builds the page shown while locked: an empty-state message taking the spare height, and centred
// Quit and Unlock buttons below it. The bottom margin is three times the page padding.
QWidget* MainWindow::makeLockedPage() {
    auto* page = new QWidget;
    page->setObjectName("lockedPage");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(Theme::pagePadding, Theme::pagePadding, Theme::pagePadding,
                               Theme::pagePadding * 3);
    layout->setSpacing(Theme::pageSpacing);
    layout->addWidget(new EmptyStateView("lock.shield", tr("Your screen memory is locked"),
                                         tr("Nothing of it is shown until you unlock it. Recording goes on "
                                            "as the status at the foot of the sidebar says; pause it there."),
                                         page),
                      1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* quit = new QPushButton(tr("Quit Vesperline"));
    quit->setObjectName("lockedQuitButton");
    connect(quit, &QPushButton::clicked, this, [this] { model_.quitApplication(); });
    buttons->addWidget(quit);
    auto* unlock = new QPushButton(tr("Unlock…"));
    unlock->setObjectName("unlockButton");
    unlock->setDefault(true);
    // Unlock only emits unlockRequested; whoever listens must unlock and call setLocked(false) for
    // the sections to come back.
    connect(unlock, &QPushButton::clicked, this, &MainWindow::unlockRequested);
    buttons->addWidget(unlock);
    buttons->addStretch();
    layout->addLayout(buttons);
    return page;
}

QWidget* MainWindow::screen() const {
    return detail_->currentWidget();
}

void MainWindow::setLocked(bool locked) {
    // An unchanged state returns early, sparing a redundant showSection.
    if (locked == locked_) {
        return;
    }
    locked_ = locked;
    showSection();
}

void MainWindow::showSection() {
    // Locked hides only the list: the status block stays visible, and the method returns before
    // any screen is looked up or built.
    sidebar_->setVisible(!locked_);
    if (locked_) {
        setWindowTitle(tr("Locked — %1").arg(AppInfo::name()));
        detail_->setCurrentWidget(lockedPage_);
        return;
    }
    const AppModel::Section section = model_.section();
    const auto& sections = AppModel::allSections();
    // Finds the section's position in allSections, which matches its row, to move the highlight.
    sidebar_->showRow(int(std::find(sections.begin(), sections.end(), section) - sections.begin()));
    setWindowTitle(title(section));
    // operator[] inserts a null entry for a section not seen before. The reference lets the
    // assignment below store the new screen in that entry.
    QWidget*& screen = screens_[section];
    if (!screen) {
        // The screen is made with detail_ as its parent and is then added to the stack.
        screen = makeScreen_(section, detail_);
        detail_->addWidget(screen);
    }
    // The screen left behind is hidden, keeping its state; the one shown loads what it shows.
    detail_->setCurrentWidget(screen);
}

} // namespace vesperline
