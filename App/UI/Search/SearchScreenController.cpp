/*
 * Drives the search screen from the shared search model. Besides the model and the actions, it
 * keeps only three flags: seen, in view and missed moments. It turns visibility changes, saved
 * moments and result-menu choices into model calls and app actions. setSeen chooses between a full
 * appearance and a plain re-search, and momentSaved only notes a save while unseen, so the next
 * setSeen can catch up. The const methods work out the empty state, header, selection, highlight
 * terms and app menu from the model's current state.
 */
#include "UI/Search/SearchScreenController.h"

#include "Model/SearchModel.h"
#include "Search/SearchQuery.h"
#include "UI/Shared/OpenableLink.h"

#include <QPointer>

#include <utility>

namespace vesperline {

SearchScreenController::SearchScreenController(SearchModel& model, Actions actions, QObject* parent)
    : QObject(parent), model_(model), actions_(std::move(actions)) {}

// Going out of sight only records that; inView_ and missedMoments_ keep their values so the return
// can tell what to do.
void SearchScreenController::setSeen(bool seen) {
    seen_ = seen;
    if (!seen_) {
        return;
    }
    // The missed flag is cleared on every return to sight, so saves noted while hidden cause at
    // most one search. For example, two saves while minimised followed by setSeen(true) with
    // inView_ still true schedule one search.
    const bool missed = std::exchange(missedMoments_, false);
    // inView_ is false before the first appearance or after leftView; the full appearance then
    // searches anyway, so the missed flag is dropped unused.
    if (!std::exchange(inView_, true)) {
        appear();
    } else if (missed) {
        model_.schedule(true);
    }
}

// The seed text is set before scheduling, so the immediate search sees it; the app list reloads
// last.
void SearchScreenController::appear() {
    emit focusRequested();
    // takeSearchSeed is optional; without it, or with no seed, the text stays as the model had it.
    if (actions_.takeSearchSeed) {
        if (const std::optional<QString> seed = actions_.takeSearchSeed()) {
            model_.setText(*seed);
        }
    }
    model_.schedule(true);
    model_.loadApps();
}

// In sight, only the recent-moments list is refreshed live and a typed search is left alone; out
// of sight, any save is noted whatever is shown.
void SearchScreenController::momentSaved() {
    if (!seen_) {
        missedMoments_ = true;
    } else if (model_.showingRecent()) {
        model_.schedule(true);
    }
}

void SearchScreenController::submit() {
    model_.schedule(true);
}

std::optional<SearchTexts::EmptyState> SearchScreenController::emptyState() const {
    if (!model_.results().empty() || model_.isSearching()) {
        return std::nullopt;
    }
    return SearchTexts::noResults(model_.showingRecent(), model_.queryShortened());
}

QString SearchScreenController::resultsHeader(const Format& format) const {
    const QString header =
        SearchTexts::resultsHeader(model_.showingRecent(), model_.results().size(), format);
    // The shortened-search line is added only for a typed search; the recent list gets the plain
    // header.
    return !model_.showingRecent() && model_.queryShortened() ? header + '\n' + SearchTexts::shortenedSearch()
                                                              : header;
}

std::optional<std::int64_t> SearchScreenController::shownSelection() const {
    const std::optional<ostrel::SearchHit> hit = model_.selectedHit();
    return hit ? std::optional(hit->frame.id) : std::nullopt;
}

std::vector<std::string> SearchScreenController::highlightTerms() const {
    // Builds a query from the typed text with only the terms limit and relevance sort set, and
    // keeps just its highlight terms.
    return ostrel::SearchQuery(model_.text().toStdString(), std::nullopt, std::nullopt, {}, termsLimit,
                               ostrel::SearchQuery::Sort::relevance)
        .highlightTerms();
}

std::vector<SearchTexts::AppItem> SearchScreenController::appMenuItems() const {
    return SearchTexts::appItems(model_.apps(), appMenuLimit, true);
}

std::optional<QUrl> SearchScreenController::link(const ostrel::SearchHit& hit) {
    return openableLink(hit.frame.url);
}

// A missing action is skipped, so a controller built without it still works.
void SearchScreenController::recordFind() {
    if (actions_.recordFind) {
        actions_.recordFind();
    }
}

void SearchScreenController::openInTimeline(const ostrel::SearchHit& hit) {
    recordFind();
    if (actions_.moment.openTimeline) {
        actions_.moment.openTimeline(hit.frame.id, hit.frame.timestamp);
    }
}

// A hit without an openable address does nothing and counts no find.
void SearchScreenController::openLink(const ostrel::SearchHit& hit) {
    const std::optional<QUrl> url = link(hit);
    if (!url) {
        return;
    }
    recordFind();
    if (actions_.moment.openURL) {
        actions_.moment.openURL(*url);
    }
}

void SearchScreenController::deleteMoment(const ostrel::SearchHit& hit) {
    // Without a delete action the menu choice does nothing.
    if (!actions_.moment.deleteFrames) {
        return;
    }
    // The model outlives the screen; the search runs again even when the screen went away meanwhile.
    actions_.moment.deleteFrames({hit.frame.id}, [model = QPointer<SearchModel>(&model_)] {
        // The QPointer becomes null if the model is destroyed before the deletion finishes, and
        // the callback then does nothing.
        if (model) {
            model->schedule(true);
        }
    });
}

} // namespace vesperline
