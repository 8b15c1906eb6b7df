/*
 * Builds the privacy settings page: the on-device promise, the private-window switch, browsers
 * that are not recorded, browser launchers changed, excluded apps, excluded websites and deletion
 * of recorded data. Each list section keeps the row widgets it inserted and rebuilds them from
 * scratch whenever a change signal arrives. Every edit writes a whole new list back to the
 * settings, which then trigger that rebuild. Destructive choices pass through ask, which allows
 * one open question at a time. Deletions also pass through confirm, which blocks a second deletion
 * until the model's completion callback runs.
 */
#include "UI/Settings/PrivacyPane.h"

#include "Model/AppSettings.h"
#include "Model/DialogFrame.h"
#include "Platform/InstalledApplications.h"
#include "Runtime/Log.h"
#include "UI/Settings/ApplicationPicker.h"
#include "UI/Settings/BrowserLaunchChanges.h"
#include "UI/Settings/ExcludedApps.h"
#include "UI/Settings/SettingsContext.h"
#include "UI/Settings/SettingsForm.h"
#include "UI/Settings/SymbolText.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Shared/AppIconView.h"
#include "UI/Shared/ForgetQuestion.h"
#include "UI/Shared/SymbolLabel.h"
#include "UI/Shared/ToggleSwitch.h"
#include "UI/Theme/Symbols.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesperline {

namespace {

// Icon side passed to AppIconView in app and browser rows.
constexpr int appIconSide = 20;
constexpr int smallIndicatorSide = 14;
// One hour. It is shown as a formatted duration in the question and sent to the model as 3600 / 60
// = 60 minutes.
constexpr double recentSeconds = 3600;

// A borderless button with the symbol "minus.circle" that removes its row's entry.
QToolButton* removeButton(const QString& accessibleName) {
    auto* button = new QToolButton;
    button->setObjectName("remove");
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon("minus.circle"));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Lays out the leading widget, the name, an optional note, and then a stretch that pushes the
// remove button to the right end. The note may be null, as site rows pass it.
QWidget* entryRow(QWidget* leading, const QString& text, QLabel* note, QToolButton* remove) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(leading, 0, Qt::AlignVCenter);
    QLabel* name = formLabel(text, Theme::TextStyle::body);
    name->setObjectName("entryName");
    layout->addWidget(name, 0, Qt::AlignVCenter);
    if (note) {
        layout->addWidget(note, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    return row;
}

// A browser as the status named it, or by its id.
QString shownName(const UnrecordedBrowser& browser) {
    return QString::fromStdString(browser.name.empty() ? browser.id : browser.name);
}

// A row of the browsers not recorded: the browser's icon, then its notice, under which the caller adds
// what the user can do (to `texts`, or beside them to `layout`).
struct BrowserRow {
    QWidget* row;
    QHBoxLayout* layout;
    QVBoxLayout* texts;
};

// Builds the part of a browser row that all browser rows share, named "browser:" plus the id. The
// icon is aligned to the top so it stays beside the first line when the notice wraps. The text
// column takes the stretch, so anything added to layout sits at the right.
BrowserRow browserRowWith(platform::InstalledApplications& installed, const UnrecordedBrowser& browser,
                          const QString& notice) {
    auto* row = new QWidget;
    row->setObjectName(QString::fromStdString("browser:" + browser.id));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new AppIconView(installed, browser.id, appIconSide), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* label = formLabel(notice, Theme::TextStyle::body, Theme::Level::primary, true);
    label->setObjectName("browserNotice");
    texts->addWidget(label);
    layout->addLayout(texts, 1);
    return {row, layout, texts};
}

// Spaces and tabs at either end, the only blanks that keep the "Add" button disabled.
QString withoutSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // Example: " a b\t" yields "a b"; blanks inside the text are kept.
    while (start < end && blank(text[start])) {
        ++start;
    }
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

} // namespace

PrivacyPane::PrivacyPane(SettingsContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    AppSettings& settings = context.settings();
    SettingsForm* form = SettingsForm::fill(this);

    FormSection* promise = form->addSection();
    promise->addRow(new SymbolText(
        "lock.shield", tr("Everything stays on this computer. Vesperline never uploads your screen or text."),
        Theme::TextStyle::body));
    promise->addRow(
        new SymbolText("key.slash",
                       tr("Password fields that programs make known to accessibility, the password "
                          "prompts Vesperline knows and windows that hold the whole keyboard are "
                          "never recorded."),
                       Theme::TextStyle::body));
    skipPrivateWindows_ =
        promise->addSwitch(tr("Skip private / incognito browser windows"), "skipPrivateWindows");

    browsers_ = form->addSection(tr("Browsers not recorded"));
    browsers_->setObjectName("unrecordedBrowsers");
    FormSection* launchChanges = form->addSection(tr("Browser launchers changed by Vesperline"));
    launchChanges->setObjectName("launchChanges");
    // The launch-change section is filled and kept up to date by its own object. When it undoes a
    // change, the browser list is rebuilt so the browser shows its restored state.
    launchChanges_ = new BrowserLaunchChanges(context, launchChanges, this);
    connect(launchChanges_, &BrowserLaunchChanges::undone, this, &PrivacyPane::showUnrecordedBrowsers);

    apps_ = form->addSection(tr("Never record these apps"));
    auto* addApp = new QPushButton(tr("Add app…"));
    addApp->setObjectName("addApp");
    addAppMenu_ = new QMenu(addApp);
    addAppMenu_->setObjectName("addAppMenu");
    addApp->setMenu(addAppMenu_);
    apps_->addLeadingRow(addApp);
    // This footer holds the hidden password manager text that showApps sets.
    apps_->footer()->setObjectName("hiddenManagers");

    sites_ = form->addSection(tr("Never record these websites"));
    newSite_ = new QLineEdit;
    newSite_->setObjectName("newSite");
    newSite_->setPlaceholderText(tr("e.g. %1").arg(QStringLiteral("mybank.com")));
    addSite_ = new QPushButton(tr("Add"));
    addSite_->setObjectName("addSite");
    // The button stays disabled until the field holds something besides spaces and tabs (see the
    // textChanged connection below).
    addSite_->setEnabled(false);
    auto* siteField = new QWidget;
    auto* siteLayout = new QHBoxLayout(siteField);
    siteLayout->setContentsMargins(0, 0, 0, 0);
    siteLayout->setSpacing(8);
    siteLayout->addWidget(newSite_, 1);
    siteLayout->addWidget(addSite_);
    sites_->addRow(siteField);

    FormSection* forget = form->addSection(tr("Forget"));
    forget_ = new QWidget;
    forget_->setObjectName("forget");
    auto* forgetLayout = new QHBoxLayout(forget_);
    forgetLayout->setContentsMargins(0, 0, 0, 0);
    forgetLayout->setSpacing(8);
    auto* lastHour = new QPushButton(tr("Delete last hour"));
    lastHour->setObjectName("deleteLastHour");
    auto* today = new QPushButton(tr("Delete today"));
    today->setObjectName("deleteToday");
    working_ = new ActivityIndicator(smallIndicatorSide);
    working_->setObjectName("deleting");
    working_->setVisible(false);
    auto* erase = new QPushButton(tr("Erase entire memory…"));
    erase->setObjectName("eraseAll");
    QPalette destructive = erase->palette();
    destructive.setColor(QPalette::ButtonText, Theme::red);
    erase->setPalette(destructive);
    // A deletion the model does not offer is not offered here either.
    const SettingsContext::ModelActions& actions = context.actions();
    lastHour->setEnabled(bool(actions.deleteRecent));
    today->setEnabled(bool(actions.deleteToday));
    erase->setEnabled(bool(actions.eraseAll));
    forgetLayout->addWidget(lastHour);
    forgetLayout->addWidget(today);
    forgetLayout->addStretch(1);
    forgetLayout->addWidget(working_, 0, Qt::AlignVCenter);
    forgetLayout->addWidget(erase);
    forget->addRow(forget_);

    // Only the user's own changes are written.
    connect(skipPrivateWindows_, &ToggleSwitch::clicked, &settings, &AppSettings::setSkipPrivateWindows);
    // The menu has no fixed items: it is filled on each aboutToShow, so it lists what runs at the
    // moment it opens.
    connect(addAppMenu_, &QMenu::aboutToShow, this, &PrivacyPane::fillRunningAppsMenu);
    connect(newSite_, &QLineEdit::textChanged, this,
            [this](const QString& text) { addSite_->setEnabled(!withoutSpacesAndTabs(text).isEmpty()); });
    // Return and the button both go through addSite, which does its own trimming and duplicate
    // check.
    connect(newSite_, &QLineEdit::returnPressed, this, &PrivacyPane::addSite);
    connect(addSite_, &QPushButton::clicked, this, &PrivacyPane::addSite);
    connect(lastHour, &QPushButton::clicked, this, [this] { confirmRecent(RecentDeletion::lastHour); });
    connect(today, &QPushButton::clicked, this, [this] { confirmRecent(RecentDeletion::today); });
    connect(erase, &QPushButton::clicked, this, &PrivacyPane::confirmErase);

    connect(&settings, &AppSettings::skipPrivateWindowsChanged, this, &PrivacyPane::follow);
    connect(&settings, &AppSettings::excludedAppsChanged, this, &PrivacyPane::showApps);
    connect(&settings, &AppSettings::excludedSitesChanged, this, &PrivacyPane::showSites);
    // The browser list depends both on the recorded-anyway setting and on the context's status, so
    // either one rebuilds it.
    connect(&settings, &AppSettings::browsersRecordedAnywayChanged, this,
            &PrivacyPane::showUnrecordedBrowsers);
    connect(&context, &SettingsContext::unrecordedBrowsersChanged, this,
            &PrivacyPane::showUnrecordedBrowsers);
    // An application installed or removed meanwhile shows at once, also in an open menu.
    context.installedApplications().watch(this, [this] {
        showUnrecordedBrowsers();
        showApps();
        // A visible menu is refilled in place; a closed one is filled at its next aboutToShow
        // anyway.
        if (addAppMenu_->isVisible()) {
            fillRunningAppsMenu();
        }
    });
    // This is the first fill of every section; after it, only signals rebuild them.
    follow();
    showUnrecordedBrowsers();
    showApps();
    showSites();
}

void PrivacyPane::follow() {
    // The switch's signals are blocked while it is set from the settings, so the value is not
    // written back as a user change.
    const QSignalBlocker blocker(skipPrivateWindows_);
    skipPrivateWindows_->setChecked(context_.settings().skipPrivateWindows());
}

void PrivacyPane::showApps() {
    // Old rows are removed first, so the section never holds rows from two listings.
    for (QWidget* row : appRows_) {
        apps_->removeRow(row);
    }
    appRows_.clear();
    platform::InstalledApplications& installed = context_.installedApplications();
    const ExcludedApps::Listing listing =
        ExcludedApps::listing(context_.settings().excludedApps(), installed);
    for (const ExcludedApps::Row& entry : listing.rows) {
        QLabel* note = nullptr;
        // Only non-manager rows can be marked not installed, because listing gives manager rows
        // only for installed ids.
        if (!entry.installed) {
            note = formLabel(tr("not installed"), Theme::TextStyle::caption, Theme::Level::tertiary);
            note->setObjectName("notInstalled");
        }
        QToolButton* remove = removeButton(tr("Remove %1").arg(entry.name));
        QWidget* row = entryRow(new AppIconView(installed, entry.id, appIconSide), entry.name, note, remove);
        row->setObjectName(QString::fromStdString("app:" + entry.id));
        // The id is copied because the handler outlives the listing it came from.
        const std::string id = entry.id;
        connect(remove, &QToolButton::clicked, this, [this, id] {
            AppSettings& settings = context_.settings();
            // Writes the list without this entry; for a password manager, every id of that manager
            // goes. The resulting settings signal rebuilds these rows.
            settings.setExcludedApps(ExcludedApps::removing(settings.excludedApps(), id));
        });
        // Each row is inserted at the count already inserted, so rows keep listing order from the
        // section's first position.
        appRows_.push_back(apps_->insertRow(int(appRows_.size()), row));
    }
    apps_->setFooter(hiddenManagersText(listing.hiddenManagers, context_.format()));
}

// The pattern uses # for the count: 1 gives "1 other password manager is…", and 3 gives "3 other
// password managers are…".
QString PrivacyPane::hiddenManagersText(std::int64_t hidden, const Format& format) {
    // Zero or less gives an empty text, which leaves the footer empty.
    if (hidden <= 0) {
        return {};
    }
    return format.plural(
        tr("{0, plural, one {# other password manager is excluded automatically if you install "
           "it.} other {# other password managers are excluded automatically if you "
           "install them.}}"),
        {hidden});
}

// Picks the text for a browser with no accessibility tree by the state of its launch. available
// means the launcher could be changed, and the row adds a button. enabled means it already is
// changed and only a restart is missing. unknown ends with a colon because the row shows the
// switch to start it with on the next line.
QString PrivacyPane::unrecordedBrowserText(const QString& name,
                                           platform::BrowserAccessibilityLaunch::State state) {
    using State = platform::BrowserAccessibilityLaunch::State;
    switch (state) {
    case State::available:
        return tr("%1 is not recorded: it shows no accessibility tree to check for private windows.")
            .arg(name);
    case State::enabled:
        return tr("%1 is not recorded yet: quit it and start it again to record it.").arg(name);
    case State::unknown:
        // unknown shares the return after the switch.
        break;
    }
    return tr("%1 is not recorded: it shows no accessibility tree to check for private windows. If it is a "
              "Chromium-based browser, quit it and start it again with:")
        .arg(name);
}

// noTree gets the same text as a browser whose launch can be changed. treelessBrowserRow instead
// calls the state version directly with the real state.
QString PrivacyPane::unrecordedBrowserText(const QString& name, UnrecordedBrowser::Reason reason) {
    switch (reason) {
    case UnrecordedBrowser::Reason::privateWindowsUnknown:
        return tr("%1 is not recorded: can't tell its private windows apart.").arg(name);
    case UnrecordedBrowser::Reason::noPageAddress:
        return tr("%1 is not recorded while some websites are never recorded: it doesn't say which "
                  "website it shows.")
            .arg(name);
    case UnrecordedBrowser::Reason::noTree:
        break;
    }
    return unrecordedBrowserText(name, platform::BrowserAccessibilityLaunch::State::available);
}

void PrivacyPane::showUnrecordedBrowsers() {
    for (QWidget* row : browserRows_) {
        browsers_->removeRow(row);
    }
    browserRows_.clear();
    // The recorded-anyway list is read once; recordedAnyway checks it by exact id.
    const std::vector<std::string>& anyway = context_.settings().browsersRecordedAnyway();
    const auto recordedAnyway = [&](const std::string& id) {
        return std::find(anyway.begin(), anyway.end(), id) != anyway.end();
    };
    std::vector<UnrecordedBrowser> browsers = context_.unrecordedBrowsers();
    // A browser recorded at the user's word stays listed, so the choice can be taken back.
    for (const std::string& id : anyway) {
        if (std::none_of(browsers.begin(), browsers.end(),
                         [&](const UnrecordedBrowser& browser) { return browser.id == id; })) {
            // Such a browser may be missing from the status entirely. Its name then comes from the
            // installed application, else the id. It is listed as privateWindowsUnknown so its row
            // keeps the checkbox that undoes the choice.
            const auto installed = context_.installedApplications().application(id);
            browsers.push_back({id, installed && installed->name ? *installed->name : id,
                                UnrecordedBrowser::Reason::privateWindowsUnknown});
        }
    }
    for (const UnrecordedBrowser& browser : browsers) {
        // Browsers without a tree get the launch-change row. The others get the notice, plus the
        // record-anyway box when the reason is privateWindowsUnknown.
        QWidget* row = browser.reason == UnrecordedBrowser::Reason::noTree
                           ? treelessBrowserRow(browser)
                           : browserRow(browser, recordedAnyway(browser.id));
        browserRows_.push_back(browsers_->insertRow(int(browserRows_.size()), row));
    }
    // The whole section hides when no browser needs a row.
    browsers_->setVisible(!browserRows_.empty());
}

QWidget* PrivacyPane::browserRow(const UnrecordedBrowser& browser, bool recordedAnyway) {
    const QString name = shownName(browser);
    // Recorded at the user's word, it says so, and why it would not be otherwise.
    const QString notice =
        recordedAnyway ? tr("%1 is recorded at your word: can't tell its private windows apart.").arg(name)
                       : unrecordedBrowserText(name, browser.reason);
    const BrowserRow parts = browserRowWith(context_.installedApplications(), browser, notice);
    // Only this reason offers the checkbox; the other reasons cannot be overridden here.
    if (browser.reason == UnrecordedBrowser::Reason::privateWindowsUnknown) {
        auto* anyway = new QCheckBox(tr("Record %1 anyway").arg(name));
        anyway->setObjectName("recordAnyway");
        anyway->setChecked(recordedAnyway);
        const std::string id = browser.id;
        // Only the user's click: a row shown for a choice made before asks nothing.
        connect(anyway, &QCheckBox::clicked, this, [this, anyway, id, name](bool on) {
            // Turning the choice off needs no question and is written at once.
            if (!on) {
                setRecordedAnyway(id, false);
                return;
            }
            // Its private windows would be recorded: the choice waits for the user's word, and the box
            // shows the choice in force meanwhile.
            const QSignalBlocker blocker(anyway);
            anyway->setChecked(false);
            // If the user confirms, the settings change rebuilds the rows and this browser's new
            // row comes up checked. If the user cancels, the box simply stays unchecked.
            ask("confirmRecordAnyway", tr("Record %1 anyway?").arg(name),
                tr("Its private windows can't be told apart from its other ones, so they will be recorded "
                   "too."),
                tr("Record anyway"), [this, id] { setRecordedAnyway(id, true); });
        });
        parts.texts->addWidget(anyway);
        // The note shows under the box whether it is checked or not.
        QLabel* consequence = formLabel(tr("Its private windows would then be recorded too."),
                                        Theme::TextStyle::caption, Theme::Level::secondary, true);
        consequence->setObjectName("recordAnywayNote");
        parts.texts->addWidget(consequence);
    }
    return parts.row;
}

// Erasing before appending keeps the id at most once. Turning it on twice leaves one copy, and
// turning it off removes every copy.
void PrivacyPane::setRecordedAnyway(const std::string& id, bool on) {
    AppSettings& settings = context_.settings();
    std::vector<std::string> browsers = settings.browsersRecordedAnyway();
    std::erase(browsers, id);
    if (on) {
        browsers.push_back(id);
    }
    settings.setBrowsersRecordedAnyway(std::move(browsers));
}

QWidget* PrivacyPane::treelessBrowserRow(const UnrecordedBrowser& browser) {
    const QString name = shownName(browser);
    // The state is read on every rebuild, so it follows changes made by enableAccessibility or
    // undone in the launch-change section.
    const platform::BrowserAccessibilityLaunch::State state = context_.browserLaunch().state(browser.id);
    const BrowserRow parts =
        browserRowWith(context_.installedApplications(), browser, unrecordedBrowserText(name, state));
    if (state == platform::BrowserAccessibilityLaunch::State::unknown) {
        // On a line of its own, never broken at its hyphens, to be copied as it is.
        auto* rendererSwitch =
            new QLabel(QString::fromLatin1(platform::BrowserAccessibilityLaunch::rendererSwitch));
        rendererSwitch->setObjectName("browserSwitch");
        rendererSwitch->setFont(Theme::monospacedFont(Theme::TextStyle::body));
        rendererSwitch->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        parts.texts->addWidget(rendererSwitch);
    }
    // A failure from an earlier attempt stays shown until a later attempt for the same browser
    // succeeds.
    if (const auto failure = launchFailures_.find(browser.id); failure != launchFailures_.end()) {
        auto* error = new SymbolText("exclamationmark.triangle", failure->second, Theme::TextStyle::caption,
                                     Theme::DynamicColor(Theme::red));
        error->setObjectName("browserLaunchError");
        parts.texts->addWidget(error);
    }
    // The button is offered only while the launcher can still be changed; once it is enabled, the
    // notice asks for a restart instead.
    if (state == platform::BrowserAccessibilityLaunch::State::available) {
        auto* enable = new QPushButton(tr("Turn on accessibility"));
        enable->setObjectName("enableAccessibility");
        enable->setToolTip(
            tr("Start %1 with %2 from the desktop's menus and launchers")
                .arg(name, QString::fromLatin1(platform::BrowserAccessibilityLaunch::rendererSwitch)));
        // The browser is captured by value because the button outlives the list the row was built
        // from.
        connect(enable, &QPushButton::clicked, this, [this, browser] { enableAccessibility(browser); });
        parts.layout->addWidget(enable, 0, Qt::AlignVCenter);
    }
    return parts.row;
}

void PrivacyPane::enableAccessibility(const UnrecordedBrowser& browser) {
    try {
        // On success, any earlier failure for this browser is dropped. On an exception, its
        // message is kept under the browser id for the row to show.
        context_.browserLaunch().enable(browser.id);
        launchFailures_.erase(browser.id);
    } catch (const std::exception& error) {
        qCWarning(Log::app, "Browser start change failed: %s", error.what());
        launchFailures_[browser.id] =
            tr("Couldn't change how %1 starts: %2").arg(shownName(browser), QString::fromUtf8(error.what()));
    }
    // Both views are rebuilt either way: the browser's row for its new state or error, and the
    // launch-change list for the launcher now changed.
    showUnrecordedBrowsers();
    launchChanges_->refresh();
}

void PrivacyPane::showSites() {
    for (QWidget* row : siteRows_) {
        sites_->removeRow(row);
    }
    siteRows_.clear();
    std::vector<std::string> shown;
    // Duplicates in the settings show as one row; its remove button erases every copy at once.
    for (const std::string& site : context_.settings().excludedSites()) {
        if (std::find(shown.begin(), shown.end(), site) != shown.end()) {
            continue;
        }
        shown.push_back(site);
        const QString text = QString::fromStdString(site);
        auto* globe = new SymbolLabel("globe", Theme::TextStyle::body, Theme::Level::secondary);
        QToolButton* remove = removeButton(tr("Remove %1").arg(text));
        QWidget* row = entryRow(globe, text, nullptr, remove);
        row->setObjectName("site:" + text);
        connect(remove, &QToolButton::clicked, this, [this, site] {
            AppSettings& settings = context_.settings();
            std::vector<std::string> sites = settings.excludedSites();
            std::erase(sites, site);
            settings.setExcludedSites(std::move(sites));
        });
        siteRows_.push_back(sites_->insertRow(int(siteRows_.size()), row));
    }
}

void PrivacyPane::fillRunningAppsMenu() {
    // The menu is cleared first, since this runs on every opening and again when installed apps
    // change while it is open.
    addAppMenu_->clear();
    for (const platform::RunningApplication& application :
         ExcludedApps::addableApps(context_.workspace(), context_.ownApplicationID(), context_.ownProcessID(),
                                   context_.settings().excludedApps())) {
        const QString title =
            QString::fromStdString(application.name.value_or(application.bundleID.value_or("")));
        QAction* action = addAppMenu_->addAction(title);
        // An application without a bundle id still gets an entry, but with no data, icon or
        // handler, so choosing it adds nothing.
        if (application.bundleID) {
            action->setData(QString::fromStdString(*application.bundleID));
            action->setIcon(AppIconView::icon(context_.installedApplications(), application.bundleID));
            const std::string id = *application.bundleID;
            connect(action, &QAction::triggered, this, [this, id] { addApp(id); });
        }
    }
    // The picker entry always comes last, even when no running app can be added.
    addAppMenu_->addSeparator();
    QAction* choose = addAppMenu_->addAction(tr("Choose from Applications…"));
    choose->setObjectName("chooseFromApplications");
    connect(choose, &QAction::triggered, this, &PrivacyPane::chooseFromApplications);
}

void PrivacyPane::chooseFromApplications() {
    // The picker deletes itself on close. It is opened with open(), so this call does not block
    // and the result arrives through accepted.
    auto* picker = new ApplicationPicker(context_.installedApplications(), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::accepted, this, [this, picker] {
        AppSettings& settings = context_.settings();
        std::vector<std::string> apps = settings.excludedApps();
        // Each chosen id goes through adding, so ids already excluded, or chosen twice, appear
        // once.
        for (const std::string& id : picker->chosenIDs()) {
            apps = ExcludedApps::adding(std::move(apps), id);
        }
        // The list is stored only when something was added, so choosing only excluded apps writes
        // nothing.
        if (apps != settings.excludedApps()) {
            settings.setExcludedApps(std::move(apps));
        }
    });
    picker->open();
}

void PrivacyPane::addApp(const std::string& id) {
    AppSettings& settings = context_.settings();
    std::vector<std::string> apps = ExcludedApps::adding(settings.excludedApps(), id);
    // When the app was already excluded, the list is unchanged and nothing is written.
    if (apps != settings.excludedApps()) {
        settings.setExcludedApps(std::move(apps));
    }
}

void PrivacyPane::addSite() {
    // Trims all whitespace and lowercases: "  MyBank.com " becomes "mybank.com", so a different
    // case cannot add a second entry.
    const std::string site = newSite_->text().trimmed().toLower().toStdString();
    AppSettings& settings = context_.settings();
    const std::vector<std::string>& sites = settings.excludedSites();
    // An empty or already excluded site returns here with the field left as typed.
    if (site.empty() || std::find(sites.begin(), sites.end(), site) != sites.end()) {
        return;
    }
    std::vector<std::string> extended = sites;
    extended.push_back(site);
    settings.setExcludedSites(std::move(extended));
    // The field is cleared only after a site was added.
    newSite_->clear();
}

void PrivacyPane::confirmRecent(RecentDeletion deletion) {
    // Today's question names no duration; the last hour's question names the formatted duration of
    // recentSeconds.
    const QString title = forgetQuestion(deletion == RecentDeletion::today
                                             ? std::nullopt
                                             : std::optional(context_.format().duration(recentSeconds)),
                                         false);
    // This local reference lets the callback reach the context without capturing the pane.
    SettingsContext& context = context_;
    confirm(deletion == RecentDeletion::today ? "confirmToday" : "confirmLastHour", title, {}, tr("Delete"),
            [&context, deletion](std::function<void()> done) {
                const SettingsContext::ModelActions& actions = context.actions();
                // Only offered when the model has the deletion (see the buttons).
                if (deletion == RecentDeletion::lastHour) {
                    // recentSeconds / 60 gives 60 minutes. done is passed on for the model to call
                    // when the deletion ends.
                    actions.deleteRecent(std::int64_t(recentSeconds / 60), std::move(done));
                } else {
                    actions.deleteToday(std::move(done));
                }
            });
}

void PrivacyPane::confirmErase() {
    SettingsContext& context = context_;
    // Once confirmed, it passes the completion callback to the model's erase.
    confirm("confirmErase", tr("Erase your entire memory?"),
            tr("All recorded images, text and journal data will be permanently deleted from this computer."),
            tr("Erase everything"),
            [&context](std::function<void()> done) { context.actions().eraseAll(std::move(done)); });
}

void PrivacyPane::confirm(const QString& name, const QString& title, const QString& message,
                          const QString& action, std::function<void(std::function<void()> done)> start) {
    // A deletion still running blocks any new one; the forget row is also disabled meanwhile.
    if (isWorking_) {
        return;
    }
    ask(name, title, message, action, [this, start = std::move(start)] {
        // The pane is marked working before the model starts, so the pane ends up idle again even
        // if the model calls done right away.
        setWorking(true);
        // The pane may be gone when the model finishes; the guarded pointer makes done do nothing
        // in that case.
        QPointer<PrivacyPane> pane(this);
        start([pane] {
            if (pane) {
                pane->setWorking(false);
            }
        });
    });
}

void PrivacyPane::ask(const QString& name, const QString& title, const QString& message,
                      const QString& action, std::function<void()> taken) {
    // Only one question may be open at a time; a second request while one is open is dropped.
    if (confirmation_) {
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Vesperline"), title, QMessageBox::NoButton, this);
    box->setObjectName(name);
    // Before the frame: making a message box window-modal gives it flags of its own.
    box->setWindowModality(Qt::WindowModal);
    DialogFrame::apply(*box);
    box->setInformativeText(message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* destructive = box->addButton(action, QMessageBox::DestructiveRole);
    destructive->setObjectName("destroy");
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setObjectName("cancel");
    // Cancel is both the default and the escape button, so Return or Esc never takes the
    // destructive action.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    confirmation_ = box;
    // Taken as the button is clicked, before the question closes: what the model marks on the disk at
    // once (an erase) is there by the time the user sees it go.
    connect(box, &QMessageBox::buttonClicked, this,
            [destructive, taken = std::move(taken)](QAbstractButton* button) {
                if (button == destructive) {
                    taken();
                }
            });
    // The pointer is cleared when the box finishes, however it was closed, so the next question
    // can open.
    connect(box, &QMessageBox::finished, this, [this] { confirmation_ = nullptr; });
    // open() shows the box window-modal without blocking; the answer arrives through the signals
    // above.
    box->open();
}

void PrivacyPane::setWorking(bool working) {
    isWorking_ = working;
    // Disables the whole forget row, erase included, and shows the spinner in it while working.
    forget_->setEnabled(!working);
    working_->setVisible(working);
}

} // namespace vesperline
