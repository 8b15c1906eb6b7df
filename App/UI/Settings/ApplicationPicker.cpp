/*
 * A window-modal dialog that lists the installed applications under a filter field, lets the user
 * select several, and reports them through chosenIDs after acceptance. Each list item carries the
 * application id in Qt::UserRole, which both the filter and chosenIDs match against. fill rebuilds
 * the list whenever the installed set changes, keeping the current choice and applying the filter
 * again. The Add button is enabled only while at least one item is selected.
 */
#include "UI/Settings/ApplicationPicker.h"

#include "Model/DialogFrame.h"
#include "Platform/InstalledApplications.h"
#include "UI/Shared/AppIconView.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesperline {

namespace {

constexpr int iconSide = 20;
constexpr int pickerWidth = 380;
constexpr int pickerHeight = 440;

} // namespace

ApplicationPicker::ApplicationPicker(platform::InstalledApplications& applications, QWidget* parent)
    : QDialog(parent), applications_(applications), filter_(new QLineEdit), list_(new QListWidget) {
    setObjectName("applicationPicker");
    DialogFrame::apply(*this);
    setWindowTitle(tr("Choose Applications"));
    setWindowModality(Qt::WindowModal);
    resize(pickerWidth, pickerHeight);

    filter_->setObjectName("applicationFilter");
    filter_->setPlaceholderText(tr("Filter"));
    filter_->setClearButtonEnabled(true);
    list_->setObjectName("applicationList");
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setIconSize({iconSide, iconSide});
    list_->setUniformItemSizes(true);
    // fill runs before add_ exists; it touches only the list and the filter, and with the list
    // empty it selects nothing.
    fill();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    add_ = buttons->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
    add_->setObjectName("addApplications");
    add_->setDefault(true);
    add_->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter_);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);

    connect(filter_, &QLineEdit::textChanged, this, &ApplicationPicker::filter);
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { add_->setEnabled(!list_->selectedItems().isEmpty()); });
    // Activating an item accepts at once with whatever is currently selected.
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An application installed while the list shows joins it; what was picked stays picked.
    applications.watch(this, [this] { fill(); });
}

void ApplicationPicker::fill() {
    // The choice is read before clear because clearing deletes the items; selected rows hidden by
    // the filter are not in it, so they come back unselected.
    const std::vector<std::string> chosen = chosenIDs();
    list_->clear();
    for (const platform::InstalledApplication& application : applications_.listedApplications()) {
        auto* item =
            new QListWidgetItem(QString::fromStdString(application.name.value_or(application.id)), list_);
        item->setData(Qt::UserRole, QString::fromStdString(application.id));
        item->setToolTip(QString::fromStdString(application.id));
        item->setIcon(AppIconView::icon(applications_, application.id));
        item->setSelected(std::find(chosen.begin(), chosen.end(), application.id) != chosen.end());
    }
    // New items start visible, so the current filter text is applied again.
    filter(filter_->text());
}

std::vector<std::string> ApplicationPicker::chosenIDs() const {
    std::vector<std::string> ids;
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        // Hidden rows count as not chosen even when selected, so accepting under a filter adds
        // only what the user can see.
        if (item->isSelected() && !item->isHidden()) {
            ids.push_back(item->data(Qt::UserRole).toString().toStdString());
        }
    }
    return ids;
}

void ApplicationPicker::filter(const QString& text) {
    const QString wanted = text.trimmed();
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        // A row stays visible when the filter is empty or matches its name or id, ignoring case;
        // for example, "term" keeps a row named "Terminal".
        item->setHidden(!wanted.isEmpty() && !item->text().contains(wanted, Qt::CaseInsensitive) &&
                        !item->data(Qt::UserRole).toString().contains(wanted, Qt::CaseInsensitive));
    }
}

} // namespace vesperline
