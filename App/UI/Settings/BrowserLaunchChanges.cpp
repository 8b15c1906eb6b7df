/*
 * Keeps a form section's rows in step with the browser launch changes the context reports. refresh
 * removes every row it added before and builds one per change, with its description, any failure
 * from the last undo of that application, and an Undo button. undo asks the browser launch to
 * revert the change, records or clears the failure by application id, rebuilds the rows and then
 * emits undone. Rows go in at the section's start in change order, ahead of anything else the
 * section holds.
 */
#include "UI/Settings/BrowserLaunchChanges.h"

#include "Platform/InstalledApplications.h"
#include "Runtime/Log.h"
#include "UI/Settings/SettingsContext.h"
#include "UI/Settings/SettingsForm.h"
#include "UI/Settings/SymbolText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesperline {

BrowserLaunchChanges::BrowserLaunchChanges(SettingsContext& context, FormSection* section, QObject* parent)
    : QObject(parent), context_(context), section_(section) {
    // Rows exist from construction on; later changes appear only when refresh is called again.
    refresh();
}

QString BrowserLaunchChanges::changeText(const QString& name,
                                         const platform::BrowserAccessibilityLaunch::Change& change) {
    const QString rendererSwitch = QString::fromLatin1(platform::BrowserAccessibilityLaunch::rendererSwitch);
    const QString file = QString::fromStdString(change.file);
    // The copy flag picks the wording: a copy the app wrote, or the user's own file edited in
    // place; both end with the file's path.
    return change.copy ? tr("%1 starts with %2 through a copy of its desktop file that Vesperline wrote: %3")
                             .arg(name, rendererSwitch, file)
                       : tr("%1 starts with %2, which Vesperline added to your own desktop file: %3")
                             .arg(name, rendererSwitch, file);
}

void BrowserLaunchChanges::refresh() {
    // Only rows recorded in rows_ are removed, so the section's other rows stay.
    for (QWidget* row : rows_) {
        section_->removeRow(row);
    }
    rows_.clear();
    for (const platform::BrowserAccessibilityLaunch::Change& change : context_.browserLaunch().changes()) {
        const std::optional<platform::InstalledApplication> application =
            context_.installedApplications().application(change.applicationID);
        // An application no longer installed, or one without a name, is shown by its id.
        const QString name = QString::fromStdString(application && application->name ? *application->name
                                                                                     : change.applicationID);
        auto* row = new QWidget;
        row->setObjectName(QString::fromStdString("launchChange:" + change.applicationID));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        QLabel* text =
            formLabel(changeText(name, change), Theme::TextStyle::body, Theme::Level::primary, true);
        text->setObjectName("launchChangeText");
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(text);
        // Failures are kept by id across refreshes, so an error stays on its row until an undo of
        // that application succeeds.
        if (const auto failure = failures_.find(change.applicationID); failure != failures_.end()) {
            auto* error = new SymbolText("exclamationmark.triangle", failure->second,
                                         Theme::TextStyle::caption, Theme::DynamicColor(Theme::red));
            error->setObjectName("launchChangeError");
            texts->addWidget(error);
        }
        layout->addLayout(texts, 1);
        auto* undo = new QPushButton(tr("Undo"));
        undo->setObjectName("undoLaunchChange");
        undo->setToolTip(change.copy ? tr("Remove the copy, so the desktop uses the system's file again")
                                     : tr("Take %1 out of the desktop file")
                                           .arg(QString::fromLatin1(
                                               platform::BrowserAccessibilityLaunch::rendererSwitch)));
        // The change is captured by value, since refresh replaces the list it came from while the
        // button lives on.
        connect(undo, &QPushButton::clicked, this, [this, change] { this->undo(change); });
        layout->addWidget(undo, 0, Qt::AlignVCenter);
        // Inserting at index rows_.size() keeps the rows in change order; the widget returned is
        // what removeRow takes on the next refresh.
        rows_.push_back(section_->insertRow(int(rows_.size()), row));
    }
    // With no changes, the whole section is hidden.
    section_->setVisible(!rows_.empty());
}

void BrowserLaunchChanges::undo(const platform::BrowserAccessibilityLaunch::Change& change) {
    // If the undo throws, the failure is stored for that id; either way the rows are rebuilt from
    // the changes as they now are.
    try {
        context_.browserLaunch().undo(change.applicationID);
        failures_.erase(change.applicationID);
    } catch (const std::exception& error) {
        qCWarning(Log::app, "Undoing a browser start change failed: %s", error.what());
        failures_[change.applicationID] = tr("Couldn't undo it: %1").arg(QString::fromUtf8(error.what()));
    }
    // refresh runs before undone, and undone is emitted whether or not the undo succeeded.
    refresh();
    emit undone();
}

} // namespace vesperline
