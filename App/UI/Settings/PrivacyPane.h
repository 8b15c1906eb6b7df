#pragma once

#include "Model/UnrecordedBrowser.h"
#include "Platform/BrowserAccessibilityLaunch.h"
#include "Store/Format.h"

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;

namespace vesperline {

class ActivityIndicator;
class BrowserLaunchChanges;
class FormSection;
class SettingsContext;
class ToggleSwitch;

// The Privacy pane: the promise, private browser windows, the browsers not recorded (this session
// because they show no accessibility tree, each with what to do about it, and where the desktop
// allows it a button that makes the desktop start it with its tree; because their private windows
// cannot be told apart, each with the choice to record it anyway, which asks first; because they
// give no address for their pages while some websites are never recorded), the applications and
// websites never recorded, and the three deletions (the last hour, today, the whole memory), each behind a
// confirmation that does nothing when cancelled. While one runs, the Forget row is disabled and a
// small indicator turns.
class PrivacyPane final : public QWidget {
    Q_OBJECT

  public:
    enum class RecentDeletion { lastHour, today };

    explicit PrivacyPane(SettingsContext& context, QWidget* parent = nullptr);

    // The footer under the apps: "3 other password managers are excluded automatically if you install
    // them."; nothing while no password manager is left out of the list.
    static QString hiddenManagersText(std::int64_t hidden, const Format& format);

    // What the notice of a browser not recorded says, by how the desktop starts it: why it is not
    // recorded, and how to start it with its tree by hand, or (once the desktop starts it so) that it
    // must be started again.
    static QString unrecordedBrowserText(const QString& name,
                                         platform::BrowserAccessibilityLaunch::State state);
    // What the notice of a browser not recorded for another reason than a missing tree says.
    static QString unrecordedBrowserText(const QString& name, UnrecordedBrowser::Reason reason);

    // The confirmation shown now, if any.
    QMessageBox* confirmation() const { return confirmation_; }

  private:
    // Shows the settings; writes nothing.
    void follow();
    void showApps();
    void showSites();
    void showUnrecordedBrowsers();
    // The row of a browser not recorded because it shows no accessibility tree.
    QWidget* treelessBrowserRow(const UnrecordedBrowser& browser);
    // The row of a browser not recorded for another reason; `recordedAnyway`: the user chose to record
    // it all the same.
    QWidget* browserRow(const UnrecordedBrowser& browser, bool recordedAnyway);
    void setRecordedAnyway(const std::string& id, bool on);
    // Makes the desktop start the browser with its tree, and shows what came of it.
    void enableAccessibility(const UnrecordedBrowser& browser);
    void fillRunningAppsMenu();
    void chooseFromApplications();
    void addApp(const std::string& id);
    void addSite();
    void confirmRecent(RecentDeletion deletion);
    void confirmErase();
    // Asks `title` (and `message`), offering `action` in the destructive role; runs `start` only
    // when the user takes it, and shows the pane working until it is done.
    void confirm(const QString& name, const QString& title, const QString& message, const QString& action,
                 std::function<void(std::function<void()> done)> start);
    // Asks the same way, Cancel the default; runs `taken` only when the user takes `action`. Nothing
    // while another question is open.
    void ask(const QString& name, const QString& title, const QString& message, const QString& action,
             std::function<void()> taken);
    void setWorking(bool working);

    SettingsContext& context_;
    ToggleSwitch* skipPrivateWindows_;
    FormSection* browsers_;
    BrowserLaunchChanges* launchChanges_;
    std::vector<QWidget*> browserRows_;
    // Why the desktop could not be made to start a browser with its tree, by the browser's id.
    std::map<std::string, QString> launchFailures_;
    FormSection* apps_;
    std::vector<QWidget*> appRows_;
    QMenu* addAppMenu_;
    FormSection* sites_;
    std::vector<QWidget*> siteRows_;
    QLineEdit* newSite_;
    QPushButton* addSite_;
    QWidget* forget_;
    ActivityIndicator* working_;
    QMessageBox* confirmation_ = nullptr;
    bool isWorking_ = false;
};

} // namespace vesperline
