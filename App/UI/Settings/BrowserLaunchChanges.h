#pragma once

#include "Platform/BrowserAccessibilityLaunch.h"

#include <QObject>
#include <QString>

#include <map>
#include <string>
#include <vector>

class QWidget;

namespace vesperline {

class FormSection;
class SettingsContext;

// The Privacy pane's list of the browser desktop files the app changed so that a browser starts with
// its accessibility tree: for each, which file was written (a copy of the system's file, or the
// user's own changed in place) and a button that undoes it. The section shows only while there is
// one. A failed undo says why on its row.
class BrowserLaunchChanges final : public QObject {
    Q_OBJECT

  public:
    // The context must outlive this object; `section` is the pane's own, filled here.
    BrowserLaunchChanges(SettingsContext& context, FormSection* section, QObject* parent = nullptr);

    // "Chromium starts with --force-renderer-accessibility through a copy of its desktop file that
    // Vesperline wrote: …".
    static QString changeText(const QString& name,
                              const platform::BrowserAccessibilityLaunch::Change& change);

    // Reads the changes again and shows them.
    void refresh();

  signals:
    // A change was undone: how the browser starts is as before.
    void undone();

  private:
    void undo(const platform::BrowserAccessibilityLaunch::Change& change);

    SettingsContext& context_;
    FormSection* section_;
    std::vector<QWidget*> rows_;
    // Why the last undo of an application failed, by its id.
    std::map<std::string, QString> failures_;
};

} // namespace vesperline
