/*
 * Builds the general settings page: a login-start switch, an app lock switch, the global shortcut
 * switch with its recorder and conflict warning, and rows for screen and accessibility permission.
 * User clicks are written straight to the settings or the login item. Changes to the settings, to
 * the shortcut conflict or to permissions call follow, which copies the current state back into
 * the widgets. follow also runs once at the end of construction to give the widgets their first
 * state.
 */
#include "UI/Settings/GeneralPane.h"

#include "Model/AppSettings.h"
#include "Model/LaunchAtLogin.h"
#include "Platform/LoginItem.h"
#include "UI/Settings/PermissionRow.h"
#include "UI/Settings/SettingsContext.h"
#include "UI/Settings/SettingsForm.h"
#include "UI/Settings/ShortcutRecorder.h"
#include "UI/Settings/SymbolText.h"
#include "UI/Shared/ToggleSwitch.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vesperline {

GeneralPane::GeneralPane(SettingsContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    AppSettings& settings = context.settings();
    SettingsForm* form = SettingsForm::fill(this);

    FormSection* start = form->addSection();
    launchAtLogin_ = start->addSwitch(tr("Start Vesperline when you log in"), "launchAtLogin");
    // The login item is read only here. follow never touches this switch, so a change made
    // elsewhere shows only when the pane is built again.
    launchAtLogin_->setChecked(context.loginItem().isEnabled());
    appLock_ = start->addSwitch(tr("Ask for your password to open your memory"), "appLock");

    FormSection* quickSearch = form->addSection(tr("Quick search"));
    hotKeyEnabled_ = quickSearch->addSwitch(tr("Global shortcut"), "hotKeyEnabled");
    // The recorder starts from the stored shortcut. Its recorded signal is the only path by which
    // a new shortcut reaches the settings.
    recorder_ = new ShortcutRecorder(context.hotKeys(), settings.hotKey());
    recorder_->setObjectName("shortcutRecorder");
    shortcutRow_ = quickSearch->addLabeledRow(tr("Shortcut"), recorder_);
    shortcutRow_->setObjectName("shortcutRow");
    conflict_ = new SymbolText("exclamationmark.triangle",
                               tr("This shortcut is used by another app. Choose a different one."),
                               Theme::TextStyle::caption, Theme::peach.ink);
    conflict_->setObjectName("hotKeyConflict");
    // The row is kept so follow can hide the warning while there is no conflict.
    conflictRow_ = quickSearch->addRow(conflict_);
    quickSearch->addText(tr("Opens a search panel over any app. Use Super or Ctrl in the shortcut."));

    FormSection* permissions = form->addSection(tr("Permissions"));
    // The empty callback means the screen row offers no action of its own.
    screen_ = new PermissionRow(tr("Screen"),
                                tr("Required. Vesperline reads the screen of this X11 session; on Wayland it "
                                   "cannot."),
                                {});
    screen_->setObjectName("screenPermission");
    permissions->addRow(screen_);
    accessibility_ = new PermissionRow(
        tr("Accessibility"),
        tr("Recommended. Reads text directly from apps (more accurate, less battery than reading images) and "
           "recognizes private browser windows. Without it, browser windows aren't recorded."),
        [&context] {
            // The action may be unset; the row then does nothing rather than call an empty
            // function.
            if (context.actions().allowAccessibility) {
                context.actions().allowAccessibility();
            }
        });
    accessibility_->setObjectName("accessibilityPermission");
    permissions->addRow(accessibility_);

    // Only the user's own changes are written.
    connect(launchAtLogin_, &ToggleSwitch::clicked, this,
            [&context](bool on) { setLaunchAtLogin(context.loginItem(), on); });
    connect(appLock_, &ToggleSwitch::clicked, &settings, &AppSettings::setAppLockEnabled);
    connect(hotKeyEnabled_, &ToggleSwitch::clicked, &settings, &AppSettings::setHotKeyEnabled);
    connect(recorder_, &ShortcutRecorder::recorded, &settings, &AppSettings::setHotKey);

    // One slot serves all three change signals: follow rereads everything, so it never needs to
    // know which setting changed.
    for (auto changed : {&AppSettings::appLockEnabledChanged, &AppSettings::hotKeyEnabledChanged,
                         &AppSettings::hotKeyChanged}) {
        connect(&settings, changed, this, &GeneralPane::follow);
    }
    connect(&context, &SettingsContext::hotKeyConflictChanged, this, &GeneralPane::follow);
    connect(&context, &SettingsContext::permissionsChanged, this, &GeneralPane::follow);
    // Without this first call the switches, recorder and rows would show their defaults until the
    // first change signal.
    follow();
}

void GeneralPane::follow() {
    const AppSettings& settings = context_.settings();
    // Both switches have their signals blocked while they are set from the settings, so a change
    // arriving from elsewhere is not sent back as if the user had made it.
    const QSignalBlocker lock(appLock_);
    const QSignalBlocker hotKey(hotKeyEnabled_);
    appLock_->setChecked(settings.appLockEnabled());
    hotKeyEnabled_->setChecked(settings.hotKeyEnabled());
    // The shortcut row greys out while the global shortcut is off.
    shortcutRow_->setEnabled(settings.hotKeyEnabled());
    recorder_->setCombo(settings.hotKey());
    conflictRow_->setVisible(context_.hotKeyConflict());
    screen_->setGranted(context_.screenPermission());
    accessibility_->setGranted(context_.accessibilityPermission());
}

} // namespace vesperline
