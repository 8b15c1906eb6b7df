#include "UI/Main/SidebarStatus.h"

#include "Model/AppModel.h"
#include "Model/DialogFrame.h"
#include "UI/MenuBar/MenuBarController.h"
#include "UI/Shared/PageParts.h"
#include "UI/Shared/RoundedBox.h"
#include "UI/Shared/StatusDot.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperline {

SidebarStatus::Control SidebarStatus::control(const RecorderStatus& status,
                                              std::optional<ostrel::Time> pausedUntil, ostrel::Time now) {
    if ((pausedUntil && *pausedUntil > now) || status.kind == RecorderStatus::Kind::paused) {
        return Control::resume;
    }
    return status.kind == RecorderStatus::Kind::recording ? Control::pauseMenu : Control::none;
}

QString SidebarStatus::countText(std::int64_t saved, const Format& format) {
    return format.plural(tr("{0, plural, one {# moment today} other {# moments today}}"), {saved});
}

namespace {

// A menu entry that shows its shortcut beside it; the shortcut itself works in every window.
QAction* addWithShortcut(QMenu& menu, const QString& title, const QKeySequence& shortcut) {
    QAction* action = menu.addAction(title);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

} // namespace

SidebarStatus::SidebarStatus(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      choices_(new MenuBarController(
          model, {.quit = [&model] { model.quitApplication(); }}, [] {}, this)) {
    setObjectName("sidebarStatus");
    // The block stands on a faint rounded ground.
    auto* ground = new RoundedBox(cornerRadius, RoundedBox::level(Theme::Level::quaternary, groundOpacity));
    PageParts::column(this, 0)->addWidget(ground);
    auto* column = PageParts::column(ground, 8);
    column->setContentsMargins(padding, padding, padding, padding);

    auto* statusRow = PageParts::row(nullptr, 6);
    dot_ = new StatusDot;
    dot_->setObjectName("statusDot");
    statusRow->addWidget(dot_, 0, Qt::AlignVCenter);
    status_ = PageParts::textLabel(Theme::TextStyle::caption, Theme::Level::primary, QFont::Medium, true);
    status_->setObjectName("statusLine");
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // At most two lines: a longer status is cut after the second, in whatever font it takes.
    status_->setMaximumHeight(status_->fontMetrics().lineSpacing() * statusLines);
    status_->installEventFilter(this);
    statusRow->addWidget(status_, 1);
    column->addLayout(statusRow);

    reason_ = PageParts::textLabel(Theme::TextStyle::caption2, Theme::Level::secondary, std::nullopt, true);
    reason_->setObjectName("reasonLine");
    column->addWidget(reason_);

    auto* countRow = PageParts::row(nullptr, 6);
    count_ = PageParts::textLabel(Theme::TextStyle::caption2, Theme::Level::secondary);
    count_->setObjectName("momentsToday");
    countRow->addWidget(count_);
    countRow->addStretch(1);

    // A small push button: framed, at its text's size.
    resume_ = new QToolButton;
    resume_->setObjectName("resumeButton");
    resume_->setText(tr("Resume"));
    resume_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::applyText(resume_, Theme::TextStyle::caption2);
    connect(resume_, &QToolButton::clicked, this, [this] { model_.resume(); });
    countRow->addWidget(resume_);

    pause_ = new QToolButton;
    pause_->setObjectName("pauseMenu");
    pause_->setText(tr("Pause"));
    pause_->setAutoRaise(true);
    pause_->setPopupMode(QToolButton::InstantPopup);
    pause_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::applyText(pause_, Theme::TextStyle::caption2);
    auto* pauseChoices = new QMenu(pause_);
    pauseChoices->setObjectName("pauseChoices");
    pause_->setMenu(pauseChoices);
    fillPauseMenu();
    countRow->addWidget(pause_);

    // With a tray: the way out, which its popover offers too.
    quit_ = new QToolButton;
    quit_->setObjectName("quitButton");
    quit_->setIcon(Symbols::icon("power"));
    quit_->setAutoRaise(true);
    quit_->setIconSize(QSize(14, 14));
    quit_->setToolTip(tr("Quit Vesperline (Ctrl+Q)"));
    quit_->setAccessibleName(tr("Quit Vesperline"));
    quit_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(quit_, &QToolButton::clicked, this, [this] { model_.quitApplication(); });
    countRow->addWidget(quit_);

    // Without a tray: what its popover would offer, the way out among it.
    menu_ = new QToolButton;
    menu_->setObjectName("statusMenuButton");
    menu_->setIcon(Symbols::icon("gearshape"));
    menu_->setAutoRaise(true);
    menu_->setIconSize(QSize(14, 14));
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setToolTip(tr("Forget, Settings and more"));
    menu_->setAccessibleName(tr("Forget, Settings and more"));
    menu_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    menu_->setMenu(statusMenu());
    countRow->addWidget(menu_);
    column->addLayout(countRow);
    connect(choices_, &MenuBarController::deletionChanged, this, &SidebarStatus::confirmForgetting);

    const auto follow = [this](auto signal) { connect(&model_, signal, this, &SidebarStatus::render); };
    follow(&AppModel::statusChanged);
    follow(&AppModel::skipReasonChanged);
    follow(&AppModel::policyChanged);
    follow(&AppModel::powerSnapshotChanged);
    follow(&AppModel::accessibilityPermissionChanged);
    follow(&AppModel::momentsTodayChanged);
    follow(&AppModel::savingIssueChanged);
    connect(&model_.settings(), &AppSettings::pausedUntilChanged, this, &SidebarStatus::render);
    connect(&model_.settings(), &AppSettings::onboardingCompletedChanged, this, &SidebarStatus::render);
    connect(&model_, &AppModel::trayShownChanged, this, [this] {
        fillPauseMenu();
        render();
    });
    render();
}

void SidebarStatus::fillPauseMenu() {
    QMenu* menu = pause_->menu();
    menu->clear();
    if (!model_.trayShown()) {
        for (const MenuBarController::MenuItem& item : choices_->pauseItems()) {
            if (item.action) {
                connect(menu->addAction(item.title), &QAction::triggered, this, item.action);
            } else {
                menu->addSeparator();
            }
        }
        return;
    }
    using PauseOption = AppModel::PauseOption;
    const std::pair<QString, PauseOption> choices[] = {
        {tr("For 15 minutes"), PauseOption::forMinutes(15)},
        {tr("For 1 hour"), PauseOption::forMinutes(60)},
        {tr("Until I resume"), PauseOption::untilResumed()},
    };
    for (const auto& [title, option] : choices) {
        connect(menu->addAction(title), &QAction::triggered, this, [this, option] { model_.pause(option); });
    }
}

QMenu* SidebarStatus::statusMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName("statusMenu");
    QMenu* forget = menu->addMenu(Symbols::icon("trash"), tr("Forget"));
    forget->setObjectName("forgetChoices");
    for (const MenuBarController::MenuItem& item : choices_->forgetItems()) {
        connect(forget->addAction(item.title), &QAction::triggered, this, item.action);
    }
    menu->addSeparator();
    connect(addWithShortcut(*menu, tr("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma)),
            &QAction::triggered, this, [this] { choices_->openSettings(); });
    connect(menu->addAction(tr("How It Works")), &QAction::triggered, this,
            [this] { choices_->showTour(true); });
    menu->addSeparator();
    connect(addWithShortcut(*menu, tr("Quit Vesperline"), QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, [this] { choices_->quit(); });
    return menu;
}

void SidebarStatus::confirmForgetting() {
    if (!choices_->pendingDeletion() || choices_->deleting()) {
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Forget"), choices_->question(),
                                QMessageBox::NoButton, window());
    box->setObjectName("forgetQuestion");
    DialogFrame::apply(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = box->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    // Return never deletes: what goes cannot come back.
    box->setDefaultButton(cancel);
    remove->setObjectName("deleteButton");
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        if (box->clickedButton() == remove) {
            choices_->confirmDeletion();
        } else {
            choices_->requestDeletion(std::nullopt);
        }
    });
    box->open();
}

void SidebarStatus::render() {
    const RecorderStatus status = model_.status();
    const bool recording = status.kind == RecorderStatus::Kind::recording;
    // Red and still while moments are not being saved, even though the recorder records.
    const bool lost = recording && momentsAreNotSaved(model_.savingIssue());
    dot_->setColor(lost        ? Theme::DynamicColor(Theme::red)
                   : recording ? Theme::green
                               : Theme::DynamicColor(Theme::gray));
    dot_->setPulsing(recording && !lost);
    status_->setText(model_.statusText());
    const std::optional<QString> reason = model_.skipText();
    reason_->setText(reason.value_or(QString()));
    reason_->setVisible(reason.has_value());
    count_->setText(countText(model_.momentsToday(), model_.format()));

    shownControl_ = control(status, model_.settings().pausedUntil(), model_.clock().now());
    resume_->setVisible(shownControl_ == Control::resume);
    pause_->setVisible(shownControl_ == Control::pauseMenu);
    quit_->setVisible(model_.trayShown());
    menu_->setVisible(!model_.trayShown());
}

bool SidebarStatus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == status_ && event->type() == QEvent::FontChange) {
        status_->setMaximumHeight(status_->fontMetrics().lineSpacing() * statusLines);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesperline
