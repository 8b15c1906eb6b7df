/*
 * Shows how long recordings are kept and the disk cap as four pickers, then the current storage
 * figures with a tidy-up button, then the backup exclusion switch. A table of rows binds each
 * picker to its choice list and to its AppSettings getter and setter through member pointers.
 * These are kept in pickers_ so that follow can read them again. follow runs at construction and
 * on every relevant settings or context signal, and rewrites every control with its signals
 * blocked. The pane's first show also asks the model to reload its statistics.
 */
#include "UI/Settings/StoragePane.h"

#include "Model/AppSettings.h"
#include "Platform/FileViewer.h"
#include "UI/Settings/SettingsContext.h"
#include "UI/Settings/SettingsForm.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Shared/ToggleSwitch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace vesperline {

namespace {

// Side length, in pixels, of the spinner shown beside the tidy-up button.
constexpr int smallIndicatorSide = 14;
constexpr int pickerMinimumWidth = 120;

} // namespace

// A day count with plural-aware wording from the format; for example, 7 gives "7 days" and 1 gives
// "1 day".
QString StoragePane::daysText(std::int64_t days, const Format& format) {
    return format.plural(tr("{0, plural, one {# day} other {# days}}"), {days});
}

const std::vector<std::int64_t>& StoragePane::fullImageChoices() {
    static const std::vector<std::int64_t> choices{3, 7, 14, 30};
    return choices;
}

const std::vector<std::int64_t>& StoragePane::keyframeChoices() {
    // In the day lists, 0 means keeping forever, which addPicker shows as "Forever".
    static const std::vector<std::int64_t> choices{30, 60, 90, 180, 365, 0};
    return choices;
}

const std::vector<std::int64_t>& StoragePane::textChoices() {
    static const std::vector<std::int64_t> choices{90, 180, 365, 0};
    return choices;
}

const std::vector<std::int64_t>& StoragePane::diskCapChoices() {
    // Disk caps in gigabytes, shown as "2 GB" and so on.
    static const std::vector<std::int64_t> choices{2, 5, 10, 20, 50, 100};
    return choices;
}

StoragePane::StoragePane(SettingsContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    AppSettings& settings = context.settings();
    SettingsForm* form = SettingsForm::fill(this);

    FormSection* retention = form->addSection();
    retention->addText(
        tr("Memory ages gracefully: recent days keep every moment, older days keep the important "
           "ones, and text stays searchable the longest."),
        Theme::TextStyle::callout, Theme::Level::secondary);
    // Each row binds a label, its choices, an object name and the matching getter and setter; the
    // order of rows here is the order of pickers_.
    const struct {
        QString title;
        const std::vector<std::int64_t>& choices;
        bool gigabytes;
        const char* name;
        std::int64_t (AppSettings::*read)() const;
        void (AppSettings::*write)(std::int64_t);
    } rows[] = {
        {tr("Keep every image for"), fullImageChoices(), false, "fullImageDays", &AppSettings::fullImageDays,
         &AppSettings::setFullImageDays},
        {tr("Then keep important moments for"), keyframeChoices(), false, "keyframeDays",
         &AppSettings::keyframeDays, &AppSettings::setKeyframeDays},
        {tr("Keep searchable text for"), textChoices(), false, "textDays", &AppSettings::textDays,
         &AppSettings::setTextDays},
        {tr("Never use more than"), diskCapChoices(), true, "diskCapGB", &AppSettings::diskCapGB,
         &AppSettings::setDiskCapGB},
    };
    // The loop runs over pickers_, so pickers_ and rows must have the same length, which is four.
    for (std::size_t i = 0; i < pickers_.size(); ++i) {
        QComboBox* combo = addPicker(rows[i].choices, rows[i].gigabytes, rows[i].name);
        retention->addLabeledRow(rows[i].title, combo);
        // The choices pointer refers to the static list returned by the choice function, not to
        // the local rows array, so it stays valid after this constructor returns.
        pickers_[i] = {combo, &rows[i].choices, rows[i].read};
        const auto write = rows[i].write;
        const auto read = rows[i].read;
        const std::vector<std::int64_t>* choices = &rows[i].choices;
        // Only the user's own pick is written, and only when it changes the value.
        connect(combo, &QComboBox::activated, this, [&settings, choices, read, write](int index) {
            if (index >= 0 && (*choices)[std::size_t(index)] != (settings.*read)()) {
                (settings.*write)((*choices)[std::size_t(index)]);
            }
        });
    }

    FormSection* now = form->addSection(tr("Right now"));
    usedOnDisk_ = formLabel({}, Theme::TextStyle::body, Theme::Level::secondary);
    usedOnDisk_->setObjectName("usedOnDisk");
    now->addLabeledRow(tr("Used on disk"), usedOnDisk_);
    moments_ = formLabel({}, Theme::TextStyle::body, Theme::Level::secondary);
    moments_->setObjectName("moments");
    now->addLabeledRow(tr("Moments"), moments_);
    oldest_ = formLabel({}, Theme::TextStyle::body, Theme::Level::secondary);
    oldest_->setObjectName("oldestMoment");
    // The whole row is kept, label included, so it can be hidden when there is no oldest moment.
    oldestRow_ = now->addLabeledRow(tr("Oldest moment"), oldest_);
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    auto* showFolder = new QPushButton(tr("Show in File Manager"));
    showFolder->setObjectName("showDataFolder");
    tidyUp_ = new QPushButton(tr("Tidy up now"));
    tidyUp_->setObjectName("tidyUp");
    maintenanceIndicator_ = new ActivityIndicator(smallIndicatorSide);
    maintenanceIndicator_->setObjectName("maintenanceIndicator");
    buttonRow->addWidget(showFolder, 0, Qt::AlignVCenter);
    buttonRow->addWidget(tidyUp_, 0, Qt::AlignVCenter);
    buttonRow->addWidget(maintenanceIndicator_, 0, Qt::AlignVCenter);
    buttonRow->addStretch();
    now->addRow(buttons);

    FormSection* backup = form->addSection();
    excludeFromBackup_ = backup->addSwitch(tr("Exclude memory from backups"), "excludeFromBackup");
    // Below the card, as the other panes tell of a switch: a row of its own would take the pane past the
    // window's height.
    backup->setFooter(tr("Recommended: your screen history won't be copied to backup disks."));

    connect(showFolder, &QPushButton::clicked, this,
            [&context] { context.fileViewer().showFolder(context.dataFolder()); });
    // Nothing happens while maintenance is already running or when the model left runMaintenance
    // empty; the button's state then follows through maintenanceRunningChanged.
    connect(tidyUp_, &QPushButton::clicked, this, [&context] {
        if (!context.maintenanceRunning() && context.actions().runMaintenance) {
            context.actions().runMaintenance();
        }
    });
    connect(excludeFromBackup_, &ToggleSwitch::clicked, &settings, &AppSettings::setExcludeFromBackup);

    // Each of the five stored values this pane shows refreshes the pane when it changes, wherever
    // the change came from.
    for (auto changed : {&AppSettings::fullImageDaysChanged, &AppSettings::keyframeDaysChanged,
                         &AppSettings::textDaysChanged, &AppSettings::diskCapGBChanged,
                         &AppSettings::excludeFromBackupChanged}) {
        connect(&settings, changed, this, &StoragePane::follow);
    }
    // The storage figures and the maintenance state come from the model through the context, not
    // from the settings.
    connect(&context, &SettingsContext::storageChanged, this, &StoragePane::follow);
    connect(&context, &SettingsContext::maintenanceRunningChanged, this, &StoragePane::follow);
    follow();
}

QComboBox* StoragePane::addPicker(const std::vector<std::int64_t>& choices, bool gigabytes,
                                  const QString& name) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->setMinimumWidth(pickerMinimumWidth);
    // Example: the keyframe choices {30, 60, 90, 180, 365, 0} become five day counts followed by
    // "Forever", and the cap choices become "2 GB" through "100 GB".
    for (const std::int64_t value : choices) {
        if (value == 0) {
            combo->addItem(tr("Forever"));
        } else if (gigabytes) {
            combo->addItem(tr("%1 GB").arg(value));
        } else {
            combo->addItem(daysText(value, context_.format()));
        }
    }
    return combo;
}

void StoragePane::follow() {
    const AppSettings& settings = context_.settings();
    for (const Picker& picker : pickers_) {
        // Example: a stored fullImageDays of 10 is not among {3, 7, 14, 30}, so its picker is left
        // blank rather than showing a nearby choice.
        const std::int64_t value = (settings.*picker.read)();
        const auto found = std::find(picker.choices->begin(), picker.choices->end(), value);
        const QSignalBlocker blocker(picker.combo);
        // A value that is no choice selects nothing.
        picker.combo->setCurrentIndex(found == picker.choices->end() ? -1
                                                                     : int(found - picker.choices->begin()));
    }
    const ostrel::StorageBreakdown& storage = context_.storage();
    // "Used on disk" is the sum of the segment bytes and the database bytes, formatted as a byte
    // size.
    usedOnDisk_->setText(context_.format().bytes(storage.segmentBytes + storage.databaseBytes));
    moments_->setText(context_.format().count(storage.frameCount));
    oldestRow_->setVisible(storage.oldest.has_value());
    oldest_->setText(storage.oldest ? context_.format().mediumDate(*storage.oldest) : QString());
    // While maintenance runs, the button is disabled and the spinner is shown; when it ends, both
    // go back.
    const bool running = context_.maintenanceRunning();
    tidyUp_->setEnabled(!running);
    maintenanceIndicator_->setVisible(running);
    const QSignalBlocker blocker(excludeFromBackup_);
    excludeFromBackup_->setChecked(settings.excludeFromBackup());
}

// refreshed_ limits the statistics reload to this pane's first show. Because the window builds a
// new pane on each visit to the tab, each visit asks once. An empty refreshStats is skipped.
void StoragePane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!refreshed_) {
        refreshed_ = true;
        if (context_.actions().refreshStats) {
            context_.actions().refreshStats();
        }
    }
}

} // namespace vesperline
