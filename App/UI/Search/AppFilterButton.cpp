/*
 * Builds the app filter's drop-down and keeps it in step with the search model. The constructor
 * wires the menu and the model's signals, and `showApps` rebuilds the title and the whole menu
 * from the model's filter and `items_` each time either changes.
 */
#include "UI/Search/AppFilterButton.h"

#include "Model/SearchModel.h"
#include "UI/Theme/Symbols.h"

#include <QMenu>

namespace vesperline {

AppFilterButton::AppFilterButton(SearchModel& model, Items items, QWidget* parent)
    : QToolButton(parent), model_(model), items_(std::move(items)) {
    setObjectName("appFilter");
    setIcon(Symbols::icon("app.badge"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    // Any click on the button opens the menu at once; the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(this);
    menu_->setObjectName("appFilterMenu");
    setMenu(menu_);
    // Screens live on: an app first seen since the list was read is offered as the menu opens.
    connect(menu_, &QMenu::aboutToShow, &model_, &SearchModel::loadApps);
    connect(&model_, &SearchModel::appFilterChanged, this, &AppFilterButton::showApps);
    connect(&model_, &SearchModel::appsChanged, this, &AppFilterButton::showApps);
    // Fills the title and menu once, since the model's signals fire only on later changes.
    showApps();
}

void AppFilterButton::showApps() {
    setText(SearchTexts::appFilterTitle(model_.appFilter(), model_.apps()));
    // Clearing drops the old actions with their connections, so a rebuild adds no duplicate
    // entries or handlers.
    menu_->clear();
    connect(menu_->addAction(SearchTexts::allApps()), &QAction::triggered, &model_,
            [this] { model_.setAppFilter(std::nullopt); });
    menu_->addSeparator();
    for (const SearchTexts::AppItem& item : items_()) {
        connect(menu_->addAction(item.title), &QAction::triggered, &model_,
                [this, bundleID = item.bundleID] { model_.setAppFilter(bundleID); });
    }
}

} // namespace vesperline
