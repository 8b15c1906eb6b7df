/*
 * Turns the one app model's state into what the tray popover shows, and forwards the popover's
 * actions to the model, the windows and the quit service. The constructor routes a fixed set of
 * model and settings signals into the single `changed` signal, so the view rereads everything on
 * any of them. Each static overload computes a value from plain inputs, and its member twin feeds
 * it the model's current state. The only state held here is a pending forget request and a running
 * flag: requestDeletion sets the request, confirmDeletion hands it to the model, and
 * deletionFinished settles it, each emitting deletionChanged.
 */
#include "UI/MenuBar/MenuBarController.h"

#include "UI/Shared/ForgetQuestion.h"

#include <QPointer>

namespace vesperline {

MenuBarController::MenuBarController(AppModel& model, Services services, std::function<void()> close,
                                     QObject* parent)
    : QObject(parent), model_(model), services_(std::move(services)), close_(std::move(close)) {
    // Each listed signal maps onto `changed`. A shown value whose change emits none of these stays
    // stale until another one fires, including anything that depends only on the clock.
    for (auto signal : {&AppModel::statusChanged, &AppModel::skipReasonChanged, &AppModel::policyChanged,
                        &AppModel::lastSavedChanged, &AppModel::todayChanged, &AppModel::momentsTodayChanged,
                        &AppModel::storageChanged, &AppModel::findsChanged, &AppModel::savingIssueChanged}) {
        connect(&model_, signal, this, &MenuBarController::changed);
    }
    AppSettings& settings = model_.settings();
    for (auto signal :
         {&AppSettings::pausedUntilChanged, &AppSettings::hotKeyChanged, &AppSettings::hotKeyEnabledChanged,
          &AppSettings::onboardingCompletedChanged, &AppSettings::appLockEnabledChanged}) {
        connect(&settings, signal, this, &MenuBarController::changed);
    }
}

// Red outranks everything while recording when momentsAreNotSaved says so. Otherwise, text-only
// recording or pictures paused or not saved give peach, and plain recording gives mint.
Theme::DynamicColor MenuBarController::dotColor(const RecorderStatus& status, SavingIssue saving) {
    switch (status.kind) {
    case RecorderStatus::Kind::recording:
        if (momentsAreNotSaved(saving)) {
            return Theme::red;
        }
        return status.textOnly || saving == SavingIssue::picturesPausedForLowDisk ||
                       saving == SavingIssue::picturesNotSaved
                   ? Theme::peach.ink
                   : Theme::mint.ink;
    // A missing permission is red whatever the saving issue.
    case RecorderStatus::Kind::needsPermission:
        return Theme::red;
    // Stopped, paused and every other kind are gray.
    default:
        return Theme::gray;
    }
}

// Passes whether a skip reason exists, so the last moment hides while a skip reason shows. It
// reads the clock at call time, so an unlock that has just expired counts only on the next call.
std::optional<QString> MenuBarController::lastMomentText() const {
    return lastMomentText(model_.lastSaved(), skipText().has_value(), model_.settings().appLockEnabled(),
                          model_.appLock().unlockedUntil(), model_.clock().now(), model_.format());
}

std::optional<QString> MenuBarController::lastMomentText(const std::optional<ostrel::FrameSummary>& last,
                                                         bool skipShown, bool lockEnabled,
                                                         std::optional<ostrel::Time> unlockedUntil,
                                                         ostrel::Time now, const Format& format) {
    // Any one of the three conditions hides the line. The comparison in `locked` is strict, so an
    // unlock ending exactly at `now` already counts as closed.
    if (!last || skipShown || locked(lockEnabled, unlockedUntil, now)) {
        return std::nullopt;
    }
    return tr("Last moment %1 · %2")
        .arg(format.time(last->timestamp), QString::fromStdString(last->displayTitle()));
}

// Only a stopped recorder with onboarding still open shows the button; a recording or paused one
// never does.
bool MenuBarController::showsFinishSetup() const {
    return model_.status().kind == RecorderStatus::Kind::stopped && !model_.settings().onboardingCompleted();
}

// None while the shortcut is off; otherwise whatever hotKeys gives for the stored key, which may
// itself be none.
std::optional<QString> MenuBarController::shortcutHint() const {
    const AppSettings& settings = model_.settings();
    if (!settings.hotKeyEnabled()) {
        return std::nullopt;
    }
    return model_.hotKeys().displayString(settings.hotKey());
}

QString MenuBarController::momentsValue() const {
    return model_.format().count(model_.momentsToday());
}

QString MenuBarController::diskValue() const {
    return model_.format().bytes(model_.storage().totalBytes());
}

MenuBarController::EnergyTile MenuBarController::energyTile() const {
    return energyTile(model_.today(), model_.resources().batteryWh());
}

QString MenuBarController::energyValue() const {
    return energyValue(model_.today(), model_.resources().batteryWh(), model_.format());
}

// Both today's stats and a capacity above zero are needed. A zero or negative capacity falls back
// to the energy tile, which also keeps energyValue from dividing by zero.
MenuBarController::EnergyTile MenuBarController::energyTile(const std::optional<ostrel::DayStats>& today,
                                                            std::optional<double> batteryWh) {
    return today && batteryWh && *batteryWh > 0 ? EnergyTile::battery : EnergyTile::energy;
}

QString MenuBarController::energyValue(const std::optional<ostrel::DayStats>& today,
                                       std::optional<double> batteryWh, const Format& format) {
    // Without today's stats the figure is zero joules rather than none.
    const double joules = today ? today->energyJoules : 0;
    if (energyTile(today, batteryWh) == EnergyTile::battery) {
        // Battery share is joules over capacity in joules. For example, 3600 J on a 50 Wh battery
        // gives 3600 / (50 × 3600) = 0.02, which is passed to format.percent.
        return QStringLiteral("~") + format.percent(joules / (*batteryWh * 3600));
    }
    // Divides by 3600 to get watt-hours with one decimal; 7200 J becomes 2.0.
    return format.decimal(1, joules / 3600) + QStringLiteral(" Wh");
}

std::optional<QString> MenuBarController::findsText() const {
    return findsText(model_.finds().thisMonth, model_.format());
}

// Zero and negative counts hide the line. A positive count goes through an ICU-style plural
// pattern, so 1 takes the "one" branch and 3 the "other".
std::optional<QString> MenuBarController::findsText(std::int64_t thisMonth, const Format& format) {
    if (thisMonth <= 0) {
        return std::nullopt;
    }
    return format.plural(tr("{0, plural, one {Found what you needed # time this month} "
                            "other {Found what you needed # times this month}}"),
                         {thisMonth});
}

// A pause counts if its stored end lies strictly in the future, or if the recorder itself reports
// paused. An end at or before now is ignored.
bool MenuBarController::paused() const {
    const std::optional<ostrel::Time> until = model_.settings().pausedUntil();
    return (until && *until > model_.clock().now()) || model_.status().kind == RecorderStatus::Kind::paused;
}

std::vector<MenuBarController::MenuItem> MenuBarController::pauseItems() {
    using Option = AppModel::PauseOption;
    // Each option is captured by value in its own action. The actions also capture `this`, so they
    // must not run after the controller is gone.
    auto pause = [this](Option option) { return [this, option] { model_.pause(option); }; };
    return {
        {tr("For 15 minutes"), pause(Option::forMinutes(15))},
        {tr("For 1 hour"), pause(Option::forMinutes(60))},
        {tr("Until tomorrow morning"), pause(Option::untilTomorrow())},
        {QString(), {}},
        {tr("Until I resume"), pause(Option::untilResumed())},
    };
}

// These actions only record a request; nothing is deleted until confirmDeletion.
std::vector<MenuBarController::MenuItem> MenuBarController::forgetItems() {
    auto request = [this](Deletion deletion) { return [this, deletion] { requestDeletion(deletion); }; };
    return {
        {tr("Last 5 minutes"), request(Deletion::lastMinutes(5))},
        {tr("Last 15 minutes"), request(Deletion::lastMinutes(15))},
        {tr("Last hour"), request(Deletion::lastMinutes(60))},
        {tr("Today"), request(Deletion::today())},
    };
}

// Replaces any earlier request, and none withdraws it; the view picks up either through
// deletionChanged.
void MenuBarController::requestDeletion(std::optional<Deletion> deletion) {
    pending_ = deletion;
    emit deletionChanged();
}

// Strict comparison: an unlock whose end equals `now` leaves the memory locked.
bool MenuBarController::locked(bool lockEnabled, std::optional<ostrel::Time> unlockedUntil,
                               ostrel::Time now) {
    return lockEnabled && !(unlockedUntil && *unlockedUntil > now);
}

QString MenuBarController::question() const {
    // With no request, or a "today" request, no duration is passed, so the question always has
    // text even while its card is hidden. A 15-minute request passes duration(900.0).
    const bool today = !pending_ || pending_->kind == Deletion::Kind::today;
    return forgetQuestion(
        today ? std::nullopt : std::optional(model_.format().duration(pending_->minutes * 60.0)),
        locked(model_.settings().appLockEnabled(), model_.appLock().unlockedUntil(), model_.clock().now()));
}

void MenuBarController::confirmDeletion() {
    // A second click while one runs, or a click with nothing pending, does nothing.
    if (!pending_ || deleting_) {
        return;
    }
    deleting_ = true;
    emit deletionChanged();
    // The popover opens without the lock; what it deletes is behind it. The model holds the request
    // while the lock asks: the popover closes as the password dialog takes the keyboard.
    model_.forget(*pending_, [controller = QPointer<MenuBarController>(this)](bool deleted) {
        // The popover may close and destroy the controller before the model calls back. The
        // QPointer is then null and the result is dropped.
        if (controller) {
            controller->deletionFinished(deleted);
        }
    });
}

// The running flag clears either way. The request is kept when nothing was deleted, so it can be
// confirmed again.
void MenuBarController::deletionFinished(bool deleted) {
    deleting_ = false;
    if (deleted) {
        pending_.reset();
    }
    emit deletionChanged();
}

// The close callback is optional; without it navigation still acts, but the popover stays open.
void MenuBarController::close() {
    if (close_) {
        close_();
    }
}

// With no windows object, only the popover closes.
void MenuBarController::openQuickSearch() {
    close();
    if (AppWindows* windows = model_.windows()) {
        windows->toggleQuickSearch();
    }
}

void MenuBarController::openSection(AppModel::Section section) {
    close();
    model_.openSection(section);
}

void MenuBarController::openSettings() {
    close();
    if (AppWindows* windows = model_.windows()) {
        windows->openSettings();
    }
}

void MenuBarController::showTour(bool restart) {
    close();
    if (AppWindows* windows = model_.windows()) {
        windows->showOnboarding(restart);
    }
}

// Closes the popover first, then ends the application if a quit service was given.
void MenuBarController::quit() {
    close();
    if (services_.quit) {
        services_.quit();
    }
}

} // namespace vesperline
