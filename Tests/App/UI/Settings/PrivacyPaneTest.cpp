/*
 * Drives the privacy settings pane and the ExcludedApps helpers it relies on, over the fixture's
 * fake workspace, installed-application list, counting settings store and recorded model
 * deletions. Each test checks what rows, menus, footers and confirmations show and how many writes
 * each user action causes. The ExcludedApps tests call listing, removing, adding and addableApps
 * directly. The pane tests build a PrivacyPane over context(), act on widgets found by object
 * name, then read back settings() and store->writes. Many checks flush posted events first,
 * because the pane rebuilds rows on a later event-loop turn and removes replaced rows with
 * deferred deletes.
 */
#include "UI/Settings/PrivacyPane.h"

#include "Model/DialogFrame.h"
#include "Rules/PrivacyRules.h"
#include "SettingsFixture.h"
#include "Support/ViewPictures.h"
#include "UI/Settings/ApplicationPicker.h"
#include "UI/Settings/ExcludedApps.h"
#include "UI/Settings/SettingsSelection.h"
#include "UI/Settings/SettingsWindow.h"
#include "UI/Settings/SymbolText.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Shared/ToggleSwitch.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace vesperline {
namespace {

using Ids = std::vector<std::string>;

// Adds pane helpers over SettingsFixture: building a shown pane, reading visible row ids from
// object-name prefixes, clicking a row's remove button, opening the add-app menu, and planting
// installed or running applications in the fakes.
class PrivacyPaneTest : public SettingsFixture {
  protected:
    // The pane is sized and shown so that visibility checks and saved pictures see a laid-out
    // pane; the caller owns it, and resetting the pointer destroys it.
    std::unique_ptr<PrivacyPane> makePane() {
        auto pane = std::make_unique<PrivacyPane>(context());
        pane->resize(540, 480);
        pane->show();
        return pane;
    }
    // The ids of the rows the apps section shows, in order.
    static QStringList appRows(const QWidget& pane) {
        QApplication::processEvents(); // rows made while the pane shows are shown on the next turn
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // and the rows replaced go
        QStringList rows;
        // Rows are matched by object-name prefix and come back in findChildren's child order. Rows
        // still in the tree but hidden are skipped by the visibility check below.
        for (const QWidget* row : pane.findChildren<QWidget*>(QRegularExpression("^app:"))) {
            if (row->isVisibleTo(&pane)) {
                // mid(4) strips the four-character "app:" prefix, so "app:org.example.Gone" yields
                // "org.example.Gone".
                rows << row->objectName().mid(4);
            }
        }
        return rows;
    }
    static QStringList siteRows(const QWidget& pane) {
        QApplication::processEvents();
        QStringList rows;
        for (const QWidget* row : pane.findChildren<QWidget*>(QRegularExpression("^site:"))) {
            if (row->isVisibleTo(&pane)) {
                // mid(5) strips the five-character "site:" prefix, so "site:mybank.com" yields
                // "mybank.com".
                rows << row->objectName().mid(5);
            }
        }
        return rows;
    }
    static void removeRow(const QWidget& pane, const QString& name) {
        auto* row = pane.findChild<QWidget*>(name);
        // ASSERT in a void helper returns only from the helper, so the calling test goes on after
        // a missing row; the streamed name says which row was absent.
        ASSERT_TRUE(row) << name.toStdString();
        // Each row has its own remove button named "remove", and the tests count the write this
        // click causes.
        child<QToolButton>(*row, "remove")->click();
        // Lets the pane rebuild its rows after the write, before the caller reads them.
        QApplication::processEvents();
    }
    // The running-applications menu as the user opens it.
    static QMenu& openedMenu(const QWidget& pane) {
        QMenu& menu = *child<QMenu>(pane, "addAppMenu");
        // Emitting aboutToShow without exec lets the pane fill the menu as it would on opening,
        // with no blocking popup. Each call fills it again from the current settings and running
        // applications.
        emit menu.aboutToShow();
        return menu;
    }
    static QStringList titles(const QMenu& menu) {
        QStringList list;
        for (const QAction* action : menu.actions()) {
            // Separators become "-" so the expected lists show where the running applications end
            // and the fixed entries start.
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return list;
    }
    void install(const std::string& id, const std::optional<std::string>& name = std::nullopt) {
        // Plants a desktop-file entry at the system applications path, with the third field left
        // empty; name, when given, is the name rows show.
        installed.install({id, "/usr/share/applications/" + id + ".desktop", std::nullopt, name});
    }
    void run(std::int32_t pid, const std::optional<std::string>& id, const std::optional<std::string>& name) {
        // Replaces any application already planted under this pid; id may be absent, as for a
        // window with no desktop file.
        workspace.applications[pid] = {pid, id, name};
    }
    // Answers the confirmation shown now with its destructive action or with cancel.
    static void answer(const PrivacyPane& pane, const char* button) {
        // confirmation() is the box the pane shows now, or null when no question is open; null
        // fails this helper only.
        QMessageBox* box = pane.confirmation();
        ASSERT_TRUE(box) << "no confirmation";
        // Buttons are found by object name, "destroy" or "cancel", not by their shown text.
        child<QPushButton>(*box, button)->click();
        QApplication::processEvents();
    }
};

// Covers which excluded ids get rows, with what name and installed flag, and how many default
// password managers are counted in the footer instead.
TEST(ExcludedAppsTest, PasswordManagersShowOnlyWhenInstalledAndAreCountedOnceEachOtherwise) {
    platform::FakeInstalledApplications installed;
    const Ids defaults = ostrel::PrivacyRules::passwordManagers();
    // Eleven managers, however many ids each has on this desktop.
    EXPECT_EQ(ExcludedApps::listing(defaults, installed), (ExcludedApps::Listing{{}, 11}));

    // KeePassXC installed under its desktop-file id: one row, named as its desktop file says.
    installed.install({"org.keepassxc.KeePassXC", "/usr/share/applications/org.keepassxc.KeePassXC.desktop",
                       std::nullopt, "KeePassXC Password Manager"});
    // Installing one manager moves it from the count to a row: 11 becomes 10, and the row takes
    // the desktop file's name with installed set.
    EXPECT_EQ(ExcludedApps::listing(defaults, installed),
              (ExcludedApps::Listing{{{"org.keepassxc.KeePassXC", "KeePassXC Password Manager", true}}, 10}));
    // Also when only another of its ids is still excluded: it is installed, so it is not "other".
    EXPECT_EQ(ExcludedApps::listing({"KeePassXC", "bitwarden"}, installed), (ExcludedApps::Listing{{}, 1}));

    // Any other id is listed once, installed or not, with what is known of its name.
    installed.install(
        {"org.example.Chat", "/usr/share/applications/org.example.Chat.desktop", std::nullopt, "Chat"});
    // The repeated id gives one row at its first place. With nothing installed to name it, the id
    // is its own name, and the lone manager id adds 1 to the count with no row.
    EXPECT_EQ(ExcludedApps::listing({"org.example.Gone", "org.example.Chat", "org.example.Gone", "enpass"},
                                    installed),
              (ExcludedApps::Listing{
                  {{"org.example.Gone", "org.example.Gone", false}, {"org.example.Chat", "Chat", true}}, 1}));
}

// Removal goes by the application an id belongs to, not by the exact string. The other entries,
// duplicates included, keep their order.
TEST(ExcludedAppsTest, RemovingAManagerLetsEveryIdOfItBeRecordedAndKeepsTheOrder) {
    const Ids excluded{"org.example.Chat",    "org.keepassxc.keepassxc", "bitwarden",          "KeePassXC",
                       "keepassxc_keepassxc", "org.example.Chat",        "com.apple.Passwords"};
    // Removing a manager by one of its ids drops all four of its spellings here and leaves both
    // copies of the chat id in place.
    EXPECT_EQ(ExcludedApps::removing(excluded, "KeePassXC"),
              (Ids{"org.example.Chat", "bitwarden", "org.example.Chat", "com.apple.Passwords"}));
    // A plain id removes every copy of itself and nothing else.
    EXPECT_EQ(ExcludedApps::removing(excluded, "org.example.Chat"),
              (Ids{"org.keepassxc.keepassxc", "bitwarden", "KeePassXC", "keepassxc_keepassxc",
                   "com.apple.Passwords"}));
    // The system's own applications have no name to share: each stands alone.
    EXPECT_EQ(
        ExcludedApps::removing({"com.apple.Passwords", "com.apple.keychainaccess"}, "com.apple.Passwords"),
        (Ids{"com.apple.keychainaccess"}));
    // Adding an id already present returns the list unchanged; a new id is appended at the end.
    EXPECT_EQ(ExcludedApps::adding({"a", "b"}, "a"), (Ids{"a", "b"}));
    EXPECT_EQ(ExcludedApps::adding({"a"}, "b"), (Ids{"a", "b"}));
}

TEST(ExcludedAppsTest, AddAppLeavesOutThisApplicationAndWhatIsExcludedAlready) {
    // A pid apart from the fixture's 4000, since this test builds no fixture.
    constexpr std::int32_t ownPid = 40;
    platform::FakeWorkspace workspace;
    workspace.applications = {
        {10, {10, "org.keepassxc.KeePassXC", "KeePassXC"}},
        {11, {11, "keepassxc", "KeePassXC (another id)"}},
        {12, {12, "org.example.Chat", "Chat"}},
        {13, {13, "org.vesperline.Vesperline", "Vesperline"}},
        // This application's window known by its window class, as X11 gives it without a desktop file.
        {ownPid, {ownPid, "Vesperline", "Vesperline"}},
        {14, {14, std::nullopt, "Nameless"}},
        // Known by its desktop file now; older settings stored its window class.
        {15, {15, "xfce4-terminal", "Xfce Terminal", {"Xfce4-terminal"}}},
    };
    // Each case pairs the excluded list with the pids the menu should offer. 13 and 40 appear in
    // no case: one matches this application's id, the other its pid.
    const struct {
        const char* what;
        Ids excluded;
        std::vector<std::int32_t> offered;
    } cases[] = {
        {"the default list holds KeePassXC by this id",
         ostrel::PrivacyRules::passwordManagers(),
         {12, 11, 14, 15}},
        {"ids compare exactly, not by name", {"org.example.chat", "KeePassXC"}, {10, 11, 12, 14, 15}},
        {"an excluded id leaves only its own application out", {"org.example.Chat"}, {10, 11, 14, 15}},
        {"excluded under another id it is known by", {"Xfce4-terminal"}, {10, 11, 12, 14}},
        {"nothing excluded", {}, {10, 11, 12, 14, 15}},
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> offered;
        // Given this application's id and pid, so both of its entries stay out whatever is
        // excluded.
        for (const auto& application :
             ExcludedApps::addableApps(workspace, "org.vesperline.Vesperline", ownPid, c.excluded)) {
            offered.push_back(application.pid);
        }
        // The order addableApps returns is not under test here, so both sides are sorted before
        // comparing.
        std::sort(offered.begin(), offered.end());
        std::vector<std::int32_t> expected = c.offered;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(offered, expected) << c.what;
    }
}

TEST_F(PrivacyPaneTest, AddingAndRemovingAnAppWritesTheSettingOnceEach) {
    // Planted before makePane, so that settings(), made on first use through context(), reads it
    // when the pane is built.
    store->values["excludedApps"] = QStringList{"org.example.Gone"};
    run(10, "org.example.Zoom", "Zoom");
    run(11, "org.example.Calendar", "calendar");
    run(12, "org.vesperline.Vesperline", "Vesperline");
    run(ownPid, "Vesperline", "Vesperline"); // its window named by its window class
    run(13, std::nullopt, std::string("Nameless"));
    install("org.example.Zoom", "Zoom Meetings");
    auto pane = makePane();
    // Only the stored id gets a row; running applications appear in the menu, not in the list.
    EXPECT_EQ(appRows(*pane), QStringList({"org.example.Gone"}));
    EXPECT_EQ(text(*child(*pane, "app:org.example.Gone"), "notInstalled"), "not installed");
    EXPECT_EQ(child<QLabel>(*pane, "hiddenManagers")->isVisible(), false) << "no password manager excluded";

    // This application is not offered; the order is case-sensitive, so Zoom comes before calendar.
    QMenu& menu = openedMenu(*pane);
    // "Nameless" has no id yet is still offered; the separator splits running applications from
    // the picker entry.
    EXPECT_EQ(titles(menu), QStringList({"Nameless", "Zoom", "calendar", "-", "Choose from Applications…"}));
    // Index 1 is the second running application after sorting, the one whose id is then stored.
    menu.actions()[1]->trigger();
    EXPECT_EQ(settings().excludedApps(), (Ids{"org.example.Gone", "org.example.Zoom"}));
    // One menu choice, one write.
    EXPECT_EQ(store->writes["excludedApps"], 1);
    // What is excluded already is offered no more.
    EXPECT_EQ(titles(openedMenu(*pane)),
              QStringList({"Nameless", "calendar", "-", "Choose from Applications…"}));
    openedMenu(*pane).actions()[0]->trigger(); // no id: nothing to exclude
    EXPECT_EQ(store->writes["excludedApps"], 1);
    QApplication::processEvents();
    EXPECT_EQ(appRows(*pane), QStringList({"org.example.Gone", "org.example.Zoom"}));
    // The new row takes the installed desktop-file name, not the running window's name.
    EXPECT_EQ(text(*child(*pane, "app:org.example.Zoom"), "entryName"), "Zoom Meetings");

    // Removing the stale row writes the list a second time and leaves only the added id.
    removeRow(*pane, "app:org.example.Gone");
    EXPECT_EQ(settings().excludedApps(), (Ids{"org.example.Zoom"}));
    EXPECT_EQ(store->writes["excludedApps"], 2);
    EXPECT_EQ(appRows(*pane), QStringList({"org.example.Zoom"}));
}

TEST_F(PrivacyPaneTest, ApplicationsChosenFromTheInstalledOnesAreAppendedInTheListsOrderInOneWrite) {
    store->values["excludedApps"] = QStringList{"org.example.Notes"};
    install("org.example.Notes", "Notes");
    install("org.example.Atlas", "Atlas");
    install("org.example.Mail", "Mail");
    install("org.example.Zebra", "Zebra");
    auto pane = makePane();
    // The picker is opened through the action's object name rather than its index, so its place in
    // the menu does not matter here.
    openedMenu(*pane).findChild<QAction*>("chooseFromApplications")->trigger();
    auto* picker = child<ApplicationPicker>(*pane, "applicationPicker");
    ASSERT_TRUE(picker);
    auto* list = child<QListWidget>(*picker, "applicationList");
    ASSERT_EQ(list->count(), 4);
    // The list is sorted by name, so Atlas comes first though it was installed second.
    EXPECT_EQ(list->item(0)->text(), "Atlas");
    auto* add = child<QPushButton>(*picker, "addApplications");
    EXPECT_FALSE(add->isEnabled()) << "nothing picked yet";
    for (int row : {3, 2, 0}) { // Zebra, Notes (excluded already), Atlas
        list->item(row)->setSelected(true);
    }
    // Installed while the list shows: it joins the list, and what was picked stays picked.
    install("org.example.Basil", "Basil");
    // An install while the picker is open grows the list to 5, and Basil sorts into index 1,
    // between Atlas and Mail.
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(1)->text(), "Basil");
    // chosenIDs come back in list order, Atlas, Notes, Zebra, not in the order rows were picked,
    // 3, 2, 0.
    EXPECT_EQ(picker->chosenIDs(), (Ids{"org.example.Atlas", "org.example.Notes", "org.example.Zebra"}));
    add->click();
    QApplication::processEvents();
    // Notes was excluded already and keeps its place; Atlas and Zebra are appended after it, in
    // list order, in one write.
    EXPECT_EQ(settings().excludedApps(),
              (Ids{"org.example.Notes", "org.example.Atlas", "org.example.Zebra"}));
    EXPECT_EQ(store->writes["excludedApps"], 1);

    // A cancelled choice changes nothing.
    openedMenu(*pane).findChild<QAction*>("chooseFromApplications")->trigger();
    picker = child<ApplicationPicker>(*pane, "applicationPicker");
    ASSERT_TRUE(picker);
    child<QListWidget>(*picker, "applicationList")->item(1)->setSelected(true);
    // reject() closes the picker as Cancel would; the write count still at 1 shows the pick was
    // dropped.
    picker->reject();
    QApplication::processEvents();
    EXPECT_EQ(store->writes["excludedApps"], 1);
}

TEST_F(PrivacyPaneTest, TheFooterCountsTheManagersThatAreNotInstalled) {
    // One default manager installed before the pane is built gets a row and leaves 10 counted in
    // the footer.
    install("org.keepassxc.KeePassXC", "KeePassXC");
    auto pane = makePane();
    EXPECT_EQ(appRows(*pane), QStringList({"org.keepassxc.KeePassXC"}));
    EXPECT_EQ(text(*pane, "hiddenManagers"),
              "10 other password managers are excluded automatically if you install them.");
    // Recording the installed manager again takes every id of it out, in one write.
    removeRow(*pane, "app:org.keepassxc.KeePassXC");
    // Every id of the manager leaves the list in that single write.
    EXPECT_EQ(store->writes["excludedApps"], 1);
    for (const std::string& id : settings().excludedApps()) {
        // "eepass" matches both the capitalised and the lowercase spellings of the manager's ids,
        // so any spelling left behind fails here.
        EXPECT_EQ(id.find("eepass"), std::string::npos) << id;
    }
    // Still installed but no longer excluded, it neither gets a row nor joins the count, which
    // stays at 10.
    EXPECT_EQ(text(*pane, "hiddenManagers"),
              "10 other password managers are excluded automatically if you install them.");
    EXPECT_TRUE(appRows(*pane).isEmpty());
}

TEST_F(PrivacyPaneTest, AnApplicationInstalledOrRemovedWhileThePaneShowsShowsAtOnce) {
    // Neither id is installed yet: the chat id shows as a row marked not installed, while the
    // manager id only adds 1 to the footer count.
    store->values["excludedApps"] = QStringList{"org.example.Chat", "org.keepassxc.KeePassXC"};
    auto pane = makePane();
    EXPECT_EQ(appRows(*pane), QStringList({"org.example.Chat"}));
    EXPECT_EQ(text(*child(*pane, "app:org.example.Chat"), "notInstalled"), "not installed");
    EXPECT_EQ(text(*pane, "hiddenManagers"),
              "1 other password manager is excluded automatically if you install it.");

    install("org.keepassxc.KeePassXC", "KeePassXC");
    install("org.example.Chat", "Chat");
    // Rows follow install events without any write: the manager gains a row and the chat row loses
    // its marker.
    EXPECT_EQ(appRows(*pane), QStringList({"org.example.Chat", "org.keepassxc.KeePassXC"}));
    EXPECT_EQ(text(*child(*pane, "app:org.example.Chat"), "entryName"), "Chat");
    EXPECT_EQ(child(*pane, "app:org.example.Chat")->findChild<QLabel*>("notInstalled"), nullptr);
    // With the only stored manager installed, no manager is left to count, so the footer hides.
    EXPECT_FALSE(child<QLabel>(*pane, "hiddenManagers")->isVisible());

    // Uninstalling moves the manager back from a row into the count.
    installed.remove("org.keepassxc.KeePassXC");
    EXPECT_EQ(appRows(*pane), QStringList({"org.example.Chat"}));
    EXPECT_EQ(text(*pane, "hiddenManagers"),
              "1 other password manager is excluded automatically if you install it.");
    EXPECT_EQ(store->writes["excludedApps"], 0) << "showing writes nothing";
}

TEST_F(PrivacyPaneTest, AddingAndRemovingASiteWritesTheSettingOnceEach) {
    auto pane = makePane();
    auto* field = child<QLineEdit>(*pane, "newSite");
    auto* add = child<QPushButton>(*pane, "addSite");
    // The add button follows the field's trimmed text, so it starts disabled.
    EXPECT_FALSE(add->isEnabled());
    field->setText(" \t ");
    EXPECT_FALSE(add->isEnabled()) << "spaces and tabs only";

    // Spaces and tabs around the text are trimmed and the text is lowercased before it is stored.
    field->setText("  MyBank.COM\t");
    // Return in the field adds the site as the button does, then clears the field.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(settings().excludedSites(), (Ids{"mybank.com"}));
    EXPECT_EQ(store->writes["excludedSites"], 1);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(siteRows(*pane), QStringList({"mybank.com"}));

    // The same site again changes nothing and keeps what was typed.
    field->setText("mybank.com ");
    add->click();
    EXPECT_EQ(store->writes["excludedSites"], 1);
    EXPECT_EQ(field->text(), "mybank.com ");
    // Scheme and path stay part of the text.
    field->setText("https://Health.example/records");
    add->click();
    // Only the case changes, so the stored entry keeps its scheme and path.
    EXPECT_EQ(settings().excludedSites(), (Ids{"mybank.com", "https://health.example/records"}));

    removeRow(*pane, "site:mybank.com");
    EXPECT_EQ(settings().excludedSites(), (Ids{"https://health.example/records"}));
    // Three writes: two adds and one removal, since the repeated add wrote nothing.
    EXPECT_EQ(store->writes["excludedSites"], 3);
    EXPECT_EQ(siteRows(*pane), QStringList({"https://health.example/records"}));
    // The site edits touched no key but excludedSites.
    EXPECT_EQ(store->writes.keys(), QStringList({"excludedSites"}));
}

TEST_F(PrivacyPaneTest, PrivateWindowsSwitchFollowsTheSettingAndWritesOnClick) {
    auto pane = makePane();
    // On when the store holds nothing for it.
    EXPECT_TRUE(child<ToggleSwitch>(*pane, "skipPrivateWindows")->isChecked());
    settings().setSkipPrivateWindows(false);
    // A write through the settings object updates the switch with no click.
    EXPECT_FALSE(child<ToggleSwitch>(*pane, "skipPrivateWindows")->isChecked());
    // Cleared so the last check counts only the click's writes.
    store->writes.clear();
    click(*pane, "skipPrivateWindows");
    EXPECT_TRUE(settings().skipPrivateWindows());
    // Exactly one write, to that key and no other.
    EXPECT_EQ(store->writes, (QMap<QString, int>{{"skipPrivateWindows", 1}}));
}

TEST_F(PrivacyPaneTest, EachDeletionAsksFirstAndCancellingDoesNothing) {
    auto pane = makePane();
    // One row per deletion button: its object name, the question it must show and the string the
    // fixture records for the model call.
    struct Case {
        const char* button;
        QString question;
        QString asked; // what the model is asked once confirmed
    };
    // The model works out the ranges, as for every other way to forget.
    const Case cases[] = {
        {"deleteLastHour",
         "Delete everything recorded in the last 1 hr? This can't be undone."
         " What's on screen now isn't recorded again until it changes.",
         "recent 60"},
        {"deleteToday",
         "Delete everything recorded today? This can't be undone."
         " What's on screen now isn't recorded again until it changes.",
         "today"},
        {"eraseAll", "Erase your entire memory?", "erase"},
    };
    // Per case, cancel first and check the model was not asked, then confirm and check the model
    // call, the busy state and its end.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.button);
        click(*pane, testCase.button);
        // ASSERT stops this case when no box opens, since the lines below would dereference null.
        ASSERT_TRUE(pane->confirmation());
        EXPECT_EQ(pane->confirmation()->text().toStdString(), testCase.question.toStdString());
        // A title and a close button: a window-modal message box stays a dialog of this frame.
        EXPECT_TRUE(pane->confirmation()->windowFlags().testFlags(DialogFrame::flags));
        // The frame's flags must be set, while the minimize and maximize hints must not.
        EXPECT_FALSE(pane->confirmation()->windowFlags() &
                     (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        answer(*pane, "cancel");
        EXPECT_FALSE(pane->confirmation());
        EXPECT_TRUE(deletions.empty()) << "cancelled";
        // Cancelling leaves the group usable.
        EXPECT_TRUE(child(*pane, "forget")->isEnabled());

        click(*pane, testCase.button);
        answer(*pane, "destroy");
        // Exactly one model call for the confirmed button.
        ASSERT_EQ(deletions.size(), 1u);
        // The last-hour button asks for 60 minutes, which the fixture records as "recent 60".
        EXPECT_EQ(deletions[0].what, testCase.asked);
        // What the model marks on the disk at once is there by the time the user sees the question go.
        EXPECT_TRUE(deletions[0].whileAsked) << "asked before the question closed";
        // While it runs, no other deletion can start.
        EXPECT_FALSE(child(*pane, "forget")->isEnabled());
        // The indicator shows while the model has not yet called done.
        EXPECT_TRUE(child<ActivityIndicator>(*pane, "deleting")->isVisible());
        // Calling the stored callback ends the deletion as the model would.
        deletions[0].done();
        EXPECT_TRUE(child(*pane, "forget")->isEnabled());
        EXPECT_FALSE(child<ActivityIndicator>(*pane, "deleting")->isVisible());
        // Cleared so that the next case sees only its own call.
        deletions.clear();
    }
    click(*pane, "eraseAll");
    EXPECT_EQ(pane->confirmation()->informativeText(),
              "All recorded images, text and journal data will be permanently deleted from this computer.");
    answer(*pane, "cancel");
    // Deletions go to the model, not the settings store, so nothing here wrote a setting.
    EXPECT_EQ(store->totalWrites(), 0);
}

TEST_F(PrivacyPaneTest, ADeletionTheModelDoesNotOfferIsNotOffered) {
    // A context built with empty model actions, so the pane has no deletion to offer.
    SettingsContext bare({settings(), hotKeys, loginItem, fileViewer, installed, workspace, browserLaunch,
                          dataFolder, mcpServer, "org.vesperline.Vesperline", format, clock},
                         {});
    // Never shown, which does not matter: a widget's enabled state does not depend on its
    // visibility.
    PrivacyPane pane(bare);
    for (const char* button : {"deleteLastHour", "deleteToday", "eraseAll"}) {
        EXPECT_FALSE(child(pane, button)->isEnabled()) << button;
    }
}

TEST_F(PrivacyPaneTest, ADeletionThatEndsAfterThePaneIsGoneTouchesNothing) {
    auto pane = makePane();
    click(*pane, "eraseAll");
    answer(*pane, "destroy");
    ASSERT_EQ(deletions.size(), 1u);
    // The pane is destroyed while the deletion still runs; the callback must then run without
    // touching the gone widgets, and the test passes by not crashing.
    pane.reset();
    deletions[0].done();
}

TEST_F(PrivacyPaneTest, EachBrowserNotRecordedIsToldWithWhatToDoInOneClickWhereTheDesktopAllows) {
    using State = platform::BrowserAccessibilityLaunch::State;
    install("chromium", "Chromium Web Browser");
    // Two browsers can have their start changed by the desktop; the third id has no state set.
    browserLaunch.states = {{"chromium", State::available}, {"brave-browser", State::available}};
    auto pane = makePane();
    QWidget& section = *child(*pane, "unrecordedBrowsers");
    // Hidden until the context reports unrecorded browsers.
    EXPECT_FALSE(section.isVisibleTo(pane.get())) << "nothing to tell";

    // Setting the list on the context is enough for the pane to build a row per browser.
    context().setUnrecordedBrowsers(
        {{"chromium", "Chromium Web Browser"}, {"org.example.Surf", "Surf"}, {"brave-browser", "Brave"}});
    EXPECT_TRUE(section.isVisibleTo(pane.get()));
    // Falls back to the pane when a row is missing, so the text lookups below report a missing
    // label instead of dereferencing null.
    const auto row = [&](const char* name) -> QWidget& {
        auto* found = pane->findChild<QWidget*>(name);
        EXPECT_TRUE(found) << name;
        return found ? *found : *pane;
    };
    EXPECT_EQ(text(row("browser:chromium"), "browserNotice"),
              "Chromium Web Browser is not recorded: it shows no accessibility tree to check for private "
              "windows.");
    // A browser whose start the desktop cannot be asked to change: what to do by hand, no button.
    EXPECT_EQ(text(row("browser:org.example.Surf"), "browserNotice"),
              "Surf is not recorded: it shows no accessibility tree to check for private windows. If it is a "
              "Chromium-based browser, quit it and start it again with:");
    EXPECT_EQ(text(row("browser:org.example.Surf"), "browserSwitch"), "--force-renderer-accessibility");
    // Where one click can help, the switch line is left out.
    EXPECT_EQ(row("browser:chromium").findChild<QLabel*>("browserSwitch"), nullptr);
    EXPECT_EQ(row("browser:org.example.Surf").findChild<QPushButton*>("enableAccessibility"), nullptr);
    EXPECT_TRUE(testsupport::savePictures(*pane, "settings-privacy-browsers"));

    // One click, and the browser need only be started again.
    click(row("browser:chromium"), "enableAccessibility");
    // The click reaches the launch service for that id only.
    EXPECT_EQ(browserLaunch.enabled, std::vector<std::string>{"chromium"});
    // Flushes the deferred deletes of replaced row widgets, so the lookups below find the new row.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(text(row("browser:chromium"), "browserNotice"),
              "Chromium Web Browser is not recorded yet: quit it and start it again to record it.");
    // Once the start is changed, the button goes.
    EXPECT_EQ(row("browser:chromium").findChild<QPushButton*>("enableAccessibility"), nullptr);

    // A change the desktop refuses says why, and the button stays for another try.
    browserLaunch.refusal = "Could not create /home/someone/.local/share/applications";
    click(row("browser:brave-browser"), "enableAccessibility");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The message names the browser and appends the refusal text as the service gave it.
    EXPECT_EQ(child<SymbolText>(row("browser:brave-browser"), "browserLaunchError")->label()->text(),
              "Couldn't change how Brave starts: Could not create /home/someone/.local/share/applications");
    // The refused row keeps its button and its first notice.
    EXPECT_NE(row("browser:brave-browser").findChild<QPushButton*>("enableAccessibility"), nullptr);
    EXPECT_EQ(text(row("browser:brave-browser"), "browserNotice"),
              "Brave is not recorded: it shows no accessibility tree to check for private windows.");
    EXPECT_TRUE(testsupport::savePictures(*pane, "settings-privacy-browsers-after"));
    // With the refusal cleared, the next click succeeds and the error label goes.
    browserLaunch.refusal.clear();
    click(row("browser:brave-browser"), "enableAccessibility");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row("browser:brave-browser").findChild<SymbolText*>("browserLaunchError"), nullptr);

    // Browsers recorded again leave the pane.
    context().setUnrecordedBrowsers({});
    // An empty list hides the section again.
    EXPECT_FALSE(section.isVisibleTo(pane.get()));
    EXPECT_EQ(store->totalWrites(), 0) << "no setting changed";
}

TEST_F(PrivacyPaneTest, ABrowserWhosePrivateWindowsCannotBeToldApartIsRecordedOnlyAtTheUsersWord) {
    using Reason = UnrecordedBrowser::Reason;
    install("org.qutebrowser.qutebrowser", "qutebrowser");
    auto pane = makePane();
    // Two reasons: one the user may override and one with nothing to choose.
    context().setUnrecordedBrowsers(
        {{"org.qutebrowser.qutebrowser", "qutebrowser", Reason::privateWindowsUnknown},
         {"org.example.Surf", "Surf", Reason::noPageAddress}});
    const auto row = [&](const char* name) -> QWidget& {
        auto* found = pane->findChild<QWidget*>(name);
        EXPECT_TRUE(found) << name;
        return found ? *found : *pane;
    };
    QWidget& qutebrowser = row("browser:org.qutebrowser.qutebrowser");
    EXPECT_EQ(text(qutebrowser, "browserNotice"),
              "qutebrowser is not recorded: can't tell its private windows apart.");
    auto* anyway = child<QCheckBox>(qutebrowser, "recordAnyway");
    EXPECT_EQ(anyway->text(), "Record qutebrowser anyway");
    EXPECT_EQ(text(qutebrowser, "recordAnywayNote"), "Its private windows would then be recorded too.");
    EXPECT_FALSE(anyway->isChecked());
    EXPECT_EQ(text(row("browser:org.example.Surf"), "browserNotice"),
              "Surf is not recorded while some websites are never recorded: it doesn't say which website it "
              "shows.");
    EXPECT_EQ(row("browser:org.example.Surf").findChild<QCheckBox*>("recordAnyway"), nullptr)
        << "nothing to choose: the address is what is missing";
    EXPECT_TRUE(testsupport::savePictures(*pane, "settings-privacy-browsers-unknown"));

    // Its private windows would be recorded: the choice asks first, and Cancel keeps the old one.
    anyway->click();
    QMessageBox* question = pane->confirmation();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), "Record qutebrowser anyway?");
    EXPECT_EQ(question->informativeText(),
              "Its private windows can't be told apart from its other ones, so they will be recorded too.");
    // Cancel is the default button, so Return does not record private windows.
    EXPECT_EQ(question->defaultButton(), child<QPushButton>(*question, "cancel"));
    EXPECT_EQ(child<QPushButton>(*question, "destroy")->text(), "Record anyway");
    EXPECT_FALSE(anyway->isChecked()) << "not chosen while asked";
    EXPECT_TRUE(testsupport::savePictures(*question, "settings-privacy-record-anyway-question"));
    answer(*pane, "cancel");
    EXPECT_FALSE(anyway->isChecked());
    EXPECT_TRUE(settings().browsersRecordedAnyway().empty());
    // Cancelling wrote nothing.
    EXPECT_EQ(store->totalWrites(), 0);

    anyway->click();
    // Confirming with the destructive button writes the id once.
    answer(*pane, "destroy");
    EXPECT_EQ(settings().browsersRecordedAnyway(), Ids{"org.qutebrowser.qutebrowser"});
    EXPECT_EQ(store->writes["browsersRecordedAnyway"], 1);
    // Recorded from now on, it leaves the session's list and stays in the pane, to be taken back.
    context().setUnrecordedBrowsers({});
    // Flushes the old row's deletion before the row is looked up again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* kept = child<QCheckBox>(row("browser:org.qutebrowser.qutebrowser"), "recordAnyway");
    EXPECT_TRUE(kept->isChecked());
    EXPECT_EQ(kept->text(), "Record qutebrowser anyway") << "named as installed";
    EXPECT_EQ(text(row("browser:org.qutebrowser.qutebrowser"), "browserNotice"),
              "qutebrowser is recorded at your word: can't tell its private windows apart.");
    EXPECT_TRUE(testsupport::savePictures(*pane, "settings-privacy-browsers-recorded-anyway"));
    // Unchecking writes with no question.
    kept->click();
    EXPECT_FALSE(pane->confirmation()) << "taking it back records less: nothing to ask";
    EXPECT_TRUE(settings().browsersRecordedAnyway().empty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Neither unrecorded nor recorded anyway, the browser leaves and the section hides.
    EXPECT_FALSE(child(*pane, "unrecordedBrowsers")->isVisibleTo(pane.get()));
}

TEST_F(PrivacyPaneTest, ALauncherChangedForABrowserSaysWhereItWasWrittenAndIsUndoneInOneClick) {
    using State = platform::BrowserAccessibilityLaunch::State;
    install("chromium", "Chromium Web Browser");
    browserLaunch.states = {{"chromium", State::available}};
    auto pane = makePane();
    QWidget& section = *child(*pane, "launchChanges");
    EXPECT_FALSE(section.isVisibleTo(pane.get())) << "nothing changed yet";
    context().setUnrecordedBrowsers({{"chromium", "Chromium Web Browser"}});
    // The undo section appears only after the row's button has changed the launch.
    click(*child(*pane, "browser:chromium"), "enableAccessibility");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(section.isVisibleTo(pane.get()));
    // The change row is named by the browser's id.
    QWidget& row = *child(*pane, "launchChange:chromium");
    EXPECT_EQ(text(row, "launchChangeText"),
              "Chromium Web Browser starts with --force-renderer-accessibility through a copy of its desktop "
              "file that Vesperline wrote: /home/someone/.local/share/applications/chromium.desktop");
    EXPECT_TRUE(testsupport::savePictures(*pane, "settings-privacy-launcher-undo"));

    // A refused undo says why and keeps the row; the next one takes the change back.
    browserLaunch.refusal = "Could not write /home/someone/.local/share/applications/chromium.desktop";
    click(row, "undoLaunchChange");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The row is looked up again, since the undo attempt rebuilds it.
    EXPECT_EQ(child<SymbolText>(*child(*pane, "launchChange:chromium"), "launchChangeError")->label()->text(),
              "Couldn't undo it: Could not write /home/someone/.local/share/applications/chromium.desktop");
    browserLaunch.refusal.clear();
    click(*child(*pane, "launchChange:chromium"), "undoLaunchChange");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both attempts reached the launch service: the refused one and the one that went through.
    EXPECT_EQ(browserLaunch.undone, (std::vector<std::string>{"chromium", "chromium"}));
    // With the change undone, nothing is left to list and the section hides.
    EXPECT_FALSE(section.isVisibleTo(pane.get()));
    EXPECT_NE(child(*pane, "browser:chromium")->findChild<QPushButton*>("enableAccessibility"), nullptr)
        << "the browser may be turned on again";
    EXPECT_EQ(store->totalWrites(), 0) << "no setting changed";
}

TEST_F(PrivacyPaneTest, Pictures) {
    // Three stored ids: an app that is gone, an installed manager and a manager that is not
    // installed.
    store->values["excludedApps"] = QStringList{"org.example.Gone", "org.keepassxc.KeePassXC", "bitwarden"};
    store->values["excludedSites"] = QStringList{"mybank.com", "health.example"};
    install("org.keepassxc.KeePassXC", "KeePassXC");
    SettingsSelection selection;
    selection.setTab(SettingsTab::privacy);
    // The whole settings window is built by the factory, open on the privacy tab.
    EXPECT_TRUE(testsupport::savePictures(
        "settings-privacy", [&] { return std::make_unique<SettingsWindow>(context(), selection); }));

    auto pane = makePane();
    // Only the stored manager that is not installed is counted, which makes 1.
    EXPECT_EQ(text(*pane, "hiddenManagers").toStdString(),
              "1 other password manager is excluded automatically if you install it.");
    // The Forget row, at the bottom of the pane.
    auto* form = pane->findChild<QScrollArea*>();
    // Scrolled to the end so that the picture shows the bottom of the pane.
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    EXPECT_TRUE(testsupport::savePictures(*pane, "settings-privacy-forget"));
    click(*pane, "deleteToday");
    // Takes pictures of the question box itself, opened by the today button.
    EXPECT_TRUE(testsupport::savePictures(*pane->confirmation(), "settings-privacy-confirm-today"));
    // Cancelled so that no deletion is left running when the test ends.
    answer(*pane, "cancel");
}

} // namespace
} // namespace vesperline
