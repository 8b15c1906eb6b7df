/*
 * Assembles the Search section and keeps it in step with the search model. The constructor builds
 * the header, then a splitter with a results pane and a preview pane. It wires what the user does
 * to the model or controller, and connects the model's signals to the `show*` methods, which read
 * the model and controller again each time. `showResults` goes on to `showSearching` and
 * `showPreview`, so new results update the list, spinner, empty state and preview together. Each
 * pane is a `QStackedWidget` that flips between its content and an `EmptyStateView` explaining the
 * emptiness.
 */
#include "UI/Search/SearchScreen.h"

#include "Model/SearchModel.h"
#include "UI/Moment/MomentDetail.h"
#include "UI/Search/AppFilterButton.h"
#include "UI/Search/RangeChips.h"
#include "UI/Search/ResultList.h"
#include "UI/Search/SearchField.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Shared/Divider.h"
#include "UI/Shared/EmptyStateView.h"
#include "UI/Shared/RoundedBox.h"
#include "UI/Shared/SegmentedControl.h"
#include "UI/Shared/SymbolLabel.h"
#include "UI/Theme/Theme.h"

#include <QBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>

namespace vesperline {

namespace {

constexpr int headerPadding = 14;
// The results pane may be dragged between 330 and 520 px; `resultsWidth` only weights its starting
// share.
constexpr int resultsMinimumWidth = 330;
constexpr int resultsWidth = 380;
constexpr int resultsMaximumWidth = 520;
constexpr int previewMinimumWidth = 360;
constexpr double searchRowCornerRadius = 10;

} // namespace

SearchScreen::Services SearchScreen::services(SearchModel& model, SearchScreenController::Actions actions,
                                              StoreHub& hub, FrameImageLoader& loader,
                                              LiveTextAnalyzer& analyzer,
                                              platform::InstalledApplications& applications) {
    // Detail services are built only to reuse their picture source and term boxes for the preview.
    MomentDetailController::Services detail = MomentDetailController::services(hub, loader, analyzer, {});
    return {
        .model = model,
        .actions = std::move(actions),
        .hub = hub,
        .pictures = std::move(detail.images),
        .termBoxes = std::move(detail.termBoxes),
        .analyze = MomentCanvas::analyses(analyzer),
        .thumbnails = FrameThumbnailController::thumbnails(loader),
        .applications = applications,
    };
}

SearchScreen::SearchScreen(Services services, QWidget* parent)
    : QWidget(parent), model_(services.model), format_(services.format),
      controller_(services.model, services.actions, this) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // `buildHeader` creates `field_`, `spinner_` and `sortPicker_`. It must run before the
    // connections and the `show*` calls below, which use them.
    column->addWidget(buildHeader());
    column->addWidget(new Divider(this));

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("searchSplit");
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);

    resultsPane_ = new QStackedWidget(split);
    resultsPane_->setObjectName("resultsPane");
    resultsPane_->setMinimumWidth(resultsMinimumWidth);
    resultsPane_->setMaximumWidth(resultsMaximumWidth);
    // Placeholder content only: `showSearching` replaces it from the controller's empty state.
    const SearchTexts::EmptyState nothingYet = SearchTexts::noResults(true, false);
    resultsEmpty_ = new EmptyStateView(nothingYet.symbol, nothingYet.title, nothingYet.message, resultsPane_);
    resultsEmpty_->setObjectName("resultsEmpty");
    // The rows share the clock, retry delay and format with the preview, so thumbnails and preview
    // follow the same rules.
    list_ = new ResultList({.thumbnails = services.thumbnails,
                            .applications = services.applications,
                            .format = services.format,
                            .clock = services.clock,
                            .retryDelay = services.retryDelay},
                           resultsPane_);
    list_->setObjectName("resultList");
    // The empty view is added first and so shows by default until `showSearching` picks a page.
    resultsPane_->addWidget(resultsEmpty_);
    resultsPane_->addWidget(list_);

    previewPane_ = new QStackedWidget(split);
    previewPane_->setObjectName("previewPane");
    previewPane_->setMinimumWidth(previewMinimumWidth);
    // `services` is held by value, so its picture, term and analysis sources can be moved into the
    // preview. `actions.moment` is copied, because `controller_` was already built from `actions`.
    preview_ = new MomentDetail(
        {
            .hub = services.hub,
            .images = std::move(services.pictures),
            .termBoxes = std::move(services.termBoxes),
            .actions = services.actions.moment,
            .clock = services.clock,
            .retryDelay = services.retryDelay,
        },
        std::move(services.analyze), services.applications, services.format, previewPane_);
    preview_->setObjectName("preview");
    preview_->setShowTimelineButton(true);
    // After the preview's own (confirmed) delete, the list follows at once.
    preview_->setOnDeleted([this] { model_.schedule(true); });
    const SearchTexts::EmptyState noPreview = SearchTexts::noPreview();
    previewEmpty_ = new EmptyStateView(noPreview.symbol, noPreview.title, noPreview.message, previewPane_);
    previewEmpty_->setObjectName("previewEmpty");
    previewPane_->addWidget(preview_);
    // As above, `showPreview`, reached through `showResults` in the constructor, picks which page
    // shows.
    previewPane_->addWidget(previewEmpty_);

    split->addWidget(resultsPane_);
    split->addWidget(previewPane_);
    split->setStretchFactor(0, 0);
    // Extra width goes to the preview; the results pane keeps its width when the window grows.
    split->setStretchFactor(1, 1);
    // The splitter takes these as relative weights. The preview gets nearly all the width, and the
    // results pane is held by its minimum and maximum widths.
    split->setSizes({resultsWidth, 10 * resultsWidth});
    column->addWidget(split, 1);

    connect(&controller_, &SearchScreenController::focusRequested, field_,
            [this] { field_->setFocus(Qt::OtherFocusReason); });
    // Return submits through the controller rather than the model directly.
    connect(field_, &QLineEdit::returnPressed, &controller_, &SearchScreenController::submit);
    // Visibility, not section selection, tells the controller when it is seen.
    connect(&sight_, &WidgetSight::seenChanged, &controller_, &SearchScreenController::setSeen);
    // The list only asks. The model decides, and its `selectionChanged` signal returns to
    // `showSelection`, which redraws the list.
    connect(list_, &ResultList::selectionRequested, &model_,
            [this](std::int64_t frameID) { model_.setSelection(frameID); });
    connect(list_, &ResultList::menuRequested, this, &SearchScreen::showMenu);

    // The terms to box on the preview follow the text.
    connect(&model_, &SearchModel::textChanged, this, &SearchScreen::showPreview);
    connect(&model_, &SearchModel::sortChanged, this, &SearchScreen::showSort);
    connect(&model_, &SearchModel::resultsChanged, this, &SearchScreen::showResults);
    // Whether recent moments are shown changes the header and empty state, so the whole results
    // column is rendered again.
    connect(&model_, &SearchModel::showingRecentChanged, this, &SearchScreen::showResults);
    connect(&model_, &SearchModel::searchingChanged, this, &SearchScreen::showSearching);
    connect(&model_, &SearchModel::selectionChanged, this, &SearchScreen::showSelection);

    // Initial render, since the model's signals report only later changes.
    showSort();
    showResults();
    showSearching();
}

QWidget* SearchScreen::buildHeader() {
    auto* header = new QWidget(this);
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    rows->setSpacing(10);
    rows->addWidget(buildSearchRow());
    rows->addWidget(buildFilterRow());
    return header;
}

QWidget* SearchScreen::buildSearchRow() {
    auto* ground =
        new RoundedBox(searchRowCornerRadius, RoundedBox::level(Theme::Level::quaternary, 0.45), false, this);
    auto* row = new QHBoxLayout(ground);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(
        new SymbolLabel("magnifyingglass", Theme::TextStyle::title3, SymbolLabel::InkGradient{}, ground));
    field_ = new SearchField(model_, ground);
    Theme::applyText(field_, Theme::TextStyle::title3);
    row->addWidget(field_, 1);
    spinner_ = new ActivityIndicator(16, ground);
    spinner_->setObjectName("searchSpinner");
    row->addWidget(spinner_);
    return ground;
}

QWidget* SearchScreen::buildFilterRow() {
    auto* filters = new QWidget(this);
    auto* row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new RangeChips(model_, filters));
    row->addStretch(1);
    row->addWidget(new AppFilterButton(
        model_, [this] { return controller_.appMenuItems(); }, filters));

    // The labels' order must match `SearchQuery::allSorts`: a picked index looks up the sort
    // there, and `showSort` maps back by position.
    sortPicker_ = new SegmentedControl({tr("Best match"), tr("Newest")}, filters);
    sortPicker_->setObjectName("sortPicker");
    connect(sortPicker_, &SegmentedControl::activated, &model_, [this](int index) {
        model_.setSort(ostrel::SearchQuery::allSorts[static_cast<std::size_t>(index)]);
    });
    row->addWidget(sortPicker_);
    return filters;
}

void SearchScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the view, not a window being minimised.
    if (!event->spontaneous()) {
        controller_.leftView();
    }
}

void SearchScreen::showSort() {
    const auto& sorts = ostrel::SearchQuery::allSorts;
    // The picker index is the model sort's position in `allSorts`.
    sortPicker_->setCurrentIndex(
        static_cast<int>(std::find(sorts.begin(), sorts.end(), model_.sort()) - sorts.begin()));
}

void SearchScreen::showResults() {
    list_->setHeader(controller_.resultsHeader(format_));
    // The list draws the controller's shown selection, which may differ from the model's raw
    // selection.
    list_->setHits(model_.results(), controller_.shownSelection());
    showSearching();
    showPreview();
}

void SearchScreen::showSearching() {
    spinner_->setVisible(model_.isSearching());
    // A value means the results pane should explain why it is empty. Its text is refreshed on
    // every call.
    if (const std::optional<SearchTexts::EmptyState> empty = controller_.emptyState()) {
        resultsEmpty_->setContent(empty->symbol, empty->title, empty->message);
        resultsPane_->setCurrentWidget(resultsEmpty_);
    } else {
        resultsPane_->setCurrentWidget(list_);
    }
}

void SearchScreen::showSelection() {
    list_->setSelected(controller_.shownSelection());
    // Scrolls to the selected row, at the nearest position, only when the model has a selection.
    if (model_.selection()) {
        list_->revealSelected();
    }
    showPreview();
}

void SearchScreen::showPreview() {
    const std::optional<ostrel::SearchHit> hit = model_.selectedHit();
    // No selected hit leaves the preview's moment and terms as they were, behind the empty view.
    if (!hit) {
        previewPane_->setCurrentWidget(previewEmpty_);
        return;
    }
    // Also reached on text changes, so the boxed terms follow the text while the selection stays.
    preview_->setTerms(controller_.highlightTerms());
    // The preview asks for the full-size picture, while rows use thumbnails.
    preview_->setMoment(hit->frame.id, FrameImageLoader::Size::full);
    previewPane_->setCurrentWidget(preview_);
}

void SearchScreen::showMenu(std::int64_t frameID, const QPoint& globalPosition) {
    const auto& results = model_.results();
    const auto found = std::find_if(results.begin(), results.end(), [frameID](const ostrel::SearchHit& hit) {
        return hit.frame.id == frameID;
    });
    // A frame no longer in the results gets no menu.
    if (found == results.end()) {
        return;
    }
    // Copied so the actions keep the hit even after the results change while the menu is open.
    const ostrel::SearchHit hit = *found;
    auto* menu = new QMenu(this);
    menu->setObjectName("resultMenu");
    // `popup` does not block. The menu deletes itself when it closes, so each right click builds a
    // fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* timeline = menu->addAction(tr("Open in timeline"));
    timeline->setObjectName("openInTimeline");
    connect(timeline, &QAction::triggered, &controller_, [this, hit] { controller_.openInTimeline(hit); });
    // The link entry appears only when `link` finds a link for the hit.
    if (SearchScreenController::link(hit)) {
        QAction* link = menu->addAction(tr("Open link"));
        link->setObjectName("openLink");
        connect(link, &QAction::triggered, &controller_, [this, hit] { controller_.openLink(hit); });
    }
    menu->addSeparator();
    QAction* remove = menu->addAction(tr("Delete this moment"));
    remove->setObjectName("deleteMoment");
    connect(remove, &QAction::triggered, &controller_, [this, hit] { controller_.deleteMoment(hit); });
    menu->popup(globalPosition);
}

} // namespace vesperline
