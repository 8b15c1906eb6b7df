/*
 * Builds the tour's privacy page: three facts about pausing, forgetting and what is never
 * recorded, then a card of switches. The switches cover private windows, backups and, when the
 * controller lists installed messaging apps, one switch per app. A click on a switch writes
 * straight to `AppSettings` or to `controller_.setExcluded`. `follow` pulls the stored states back
 * into every switch with its signals blocked, so setting them never writes again. It runs on each
 * related settings signal, and after `showMessagingApps` rebuilds the app switches when the
 * controller's application list changes.
 */
#include "UI/Onboarding/PrivacyPage.h"

#include "Model/AppSettings.h"
#include "UI/Onboarding/OnboardingController.h"
#include "UI/Onboarding/TourParts.h"
#include "UI/Shared/Card.h"
#include "UI/Shared/PageParts.h"
#include "UI/Shared/ToggleSwitch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vesperline {

namespace {

// A switch before its label; a click on the label flips it too.
class SwitchRow final : public QWidget {
  public:
    // The switch carries the object name and the accessible name; the label beside it takes the
    // spare width.
    SwitchRow(const QString& text, const QString& name, QWidget* parent = nullptr)
        : QWidget(parent), toggle_(new ToggleSwitch) {
        toggle_->setObjectName(name);
        toggle_->setAccessibleName(text);
        QHBoxLayout* layout = PageParts::row(this, 8);
        layout->addWidget(toggle_, 0, Qt::AlignVCenter);
        QLabel* label = PageParts::textLabel(Theme::TextStyle::body);
        label->setText(text);
        layout->addWidget(label, 1);
    }
    ToggleSwitch* toggle() const { return toggle_; }

  protected:
    // A release that reaches the row, on the label for instance, clicks the switch, so it emits
    // `clicked` just as a direct press does.
    void mouseReleaseEvent(QMouseEvent*) override { toggle_->click(); }

  private:
    ToggleSwitch* toggle_;
};

} // namespace

PrivacyPage::PrivacyPage(OnboardingController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    // The settings object is the controller's; the connections below write to it directly.
    AppSettings& settings = controller.settings();
    QVBoxLayout* layout = PageParts::column(this, 14);
    layout->addWidget(TourParts::title(tr("You're in control")));

    auto* facts = new QWidget;
    QVBoxLayout* factList = PageParts::column(facts, 10);
    auto fact = [&](const char* symbol, const QString& text) {
        factList->addWidget(
            TourParts::symbolRow(symbol, text, Theme::TextStyle::callout, Theme::Level::secondary, 20));
    };
    // The pause fact points at the tray icon or at the main window's status menu, depending on
    // whether a tray exists.
    fact("pause.circle",
         controller.trayAvailable()
             ? tr("Pause from the tray icon: for 15 minutes, an hour, or until you resume.")
             : tr("Pause from the status menu in the main window: for 15 minutes, an hour, or until you "
                  "resume."));
    fact("trash",
         tr("Forget the last 5, 15 or 60 minutes, or all of today. It's removed from the video too."));
    fact("hand.raised",
         tr("Password managers are never recorded. Add apps and websites to skip in Settings → Privacy."));
    layout->addWidget(facts);

    auto* choices = new QWidget;
    QVBoxLayout* choiceList = PageParts::column(choices, 8);
    // The page keeps only the switches; the rows own them as children and handle clicks on the
    // labels.
    auto* skipPrivate = new SwitchRow(tr("Skip private / incognito browser windows"), "skipPrivateWindows");
    auto* backups = new SwitchRow(tr("Keep my memory out of backups"), "excludeFromBackup");
    skipPrivate_ = skipPrivate->toggle();
    excludeFromBackup_ = backups->toggle();
    choiceList->addWidget(skipPrivate);
    choiceList->addWidget(backups);
    // `clicked` carries the switch's new state, which goes straight to the matching setter.
    connect(skipPrivate_, &ToggleSwitch::clicked, &settings, &AppSettings::setSkipPrivateWindows);
    connect(excludeFromBackup_, &ToggleSwitch::clicked, &settings, &AppSettings::setExcludeFromBackup);

    messagingArea_ = new QWidget;
    PageParts::column(messagingArea_, 8);
    // Shown once there is a messaging application to offer.
    messagingArea_->hide();
    choiceList->addWidget(messagingArea_);
    // With no apps, `showMessagingApps` returns at its first check, because the cached list also
    // starts empty; the `hide` above then keeps the area out of view.
    showMessagingApps();
    auto* box = new Card(choices, 14);
    box->setObjectName("privacyChoices");
    layout->addWidget(box);
    layout->addStretch(1);

    // Any of the three changes reruns `follow`; `excludedAppsChanged` covers the messaging
    // switches, whose states come from `controller_.excludes`.
    for (auto changed : {&AppSettings::skipPrivateWindowsChanged, &AppSettings::excludeFromBackupChanged,
                         &AppSettings::excludedAppsChanged}) {
        connect(&settings, changed, this, &PrivacyPage::follow);
    }
    // Rebuild first, then `follow`, so newly made switches get their stored states.
    connect(&controller, &OnboardingController::applicationsChanged, this, [this] {
        showMessagingApps();
        follow();
    });
    follow();
}

// An unchanged list returns at once, so the existing switches and their connections stay as they
// are.
void PrivacyPage::showMessagingApps() {
    std::vector<OnboardingController::MessagingApp> apps = controller_.installedMessagingApps();
    if (apps == messagingApps_) {
        return;
    }
    messagingApps_ = std::move(apps);
    // The map points at switches that are about to be deleted, so it is cleared before the widgets
    // go.
    messaging_.clear();
    // Takes item 0 until none is left, deleting each item's widget (the heading and the grid with
    // its rows) and then the item itself.
    while (QLayoutItem* item = messagingArea_->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    messagingArea_->setVisible(!messagingApps_.empty());
    if (messagingApps_.empty()) {
        return;
    }
    QLabel* heading = PageParts::textLabel(Theme::TextStyle::callout, Theme::Level::primary, QFont::DemiBold);
    heading->setObjectName("messagingHeading");
    heading->setText(tr("Also exclude messaging apps?"));
    heading->setContentsMargins(0, 4, 0, 0);
    messagingArea_->layout()->addWidget(heading);
    auto* grid = new QWidget;
    auto* columns = new QGridLayout(grid);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(6);
    // Two columns filled row by row: app i goes to row i/2, column i%2, so the fifth app (i = 4)
    // lands at row 2, column 0.
    for (std::size_t i = 0; i < messagingApps_.size(); ++i) {
        // A copy of the id, so the lambda below holds its own and does not refer into
        // `messagingApps_`.
        const std::string id = messagingApps_[i].id;
        auto* row = new SwitchRow(messagingApps_[i].name, "messaging:" + QString::fromStdString(id));
        columns->addWidget(row, int(i / 2), int(i % 2));
        messaging_[id] = row->toggle();
        connect(row->toggle(), &ToggleSwitch::clicked, this,
                [this, id](bool on) { controller_.setExcluded(id, on); });
    }
    // Equal stretch, so both columns take the same share of the card's width.
    columns->setColumnStretch(0, 1);
    columns->setColumnStretch(1, 1);
    messagingArea_->layout()->addWidget(grid);
}

void PrivacyPage::follow() {
    const AppSettings& settings = controller_.settings();
    // Each switch's signals stay blocked while it is set from the settings, so setting it cannot
    // feed back through a connection into the settings.
    const QSignalBlocker skip(skipPrivate_);
    const QSignalBlocker backup(excludeFromBackup_);
    skipPrivate_->setChecked(settings.skipPrivateWindows());
    excludeFromBackup_->setChecked(settings.excludeFromBackup());
    for (const auto& [id, toggle] : messaging_) {
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(controller_.excludes(id));
    }
}

} // namespace vesperline
