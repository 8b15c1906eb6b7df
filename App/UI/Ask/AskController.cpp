/*
 * Keeps the Ask conversation and the composer's text, and decides from visibility and availability
 * what the screen shows. ask() checks the trimmed question, appends an Exchange and hands the text
 * to the AI service; the callback fills that exchange by its index through answered(). Two
 * counters, erases_ and removals_, are copied into the callback when the question is asked and
 * compared when it returns: an erase in between drops the answer, and a removal starts a fresh
 * source check. checkSources() reads the store through the hub asynchronously, and
 * dropAnswersDrawnOn() blanks every answer that cites a missing moment. Each change is announced
 * by a signal for the screen to redraw.
 */
#include "UI/Ask/AskController.h"

#include "AI/AIService.h"
#include "AI/ModelFailureText.h"
#include "Model/AppSettings.h"
#include "Runtime/WhenFinished.h"
#include "Search/SearchQuery.h"
#include "Store/FutureOutcome.h"
#include "Store/StoreHub.h"

#include <algorithm>
#include <exception>

namespace vesperline {

AskController::AskController(AIService& ai, StoreHub& hub, const AppSettings& settings, ModelActions actions,
                             AIAvailability availability, const Format& format, const ostrel::Clock& clock,
                             QObject* parent)
    : QObject(parent), ai_(ai), hub_(hub), settings_(settings), actions_(std::move(actions)), format_(format),
      clock_(clock), availability_(std::move(availability)) {
    // The hint's text embeds the hot key, so a new hot key means the screen must read searchHint()
    // again.
    connect(&settings_, &AppSettings::hotKeyChanged, this, &AskController::searchHintChanged);
}

void AskController::setAvailability(const AIAvailability& availability) {
    // An unchanged availability returns here, so a refresh requested by updateOnScreen that finds
    // nothing new emits nothing and moves no focus.
    if (availability == availability_) {
        return;
    }
    availability_ = availability;
    emit availabilityChanged();
    updateOnScreen();
}

void AskController::setShown(bool shown) {
    shown_ = shown;
    updateOnScreen();
}

void AskController::updateOnScreen() {
    // Checked in order: hidden wins, then a usable model shows the composer, then a found server
    // the offer, else the notice; e.g. shown, unusable, server found gives offer.
    const OnScreen now = !shown_                       ? OnScreen::nothing
                         : availability_.isAvailable() ? OnScreen::composer
                         : availability_.foundServer() ? OnScreen::offer
                                                       : OnScreen::notice;
    // Only a change of state acts, so a repeated setShown(true) neither refreshes the permissions
    // again nor takes the focus again.
    if (now == onScreen_) {
        return;
    }
    // Taken before the model is asked: its answer may come back through setAvailability at once.
    onScreen_ = now;
    if (now == OnScreen::notice) {
        actions_.refreshPermissions();
    } else if (now != OnScreen::nothing) {
        // Also once the offer was taken: the focus went to its button, and typing goes on here.
        emit composerFocusRequested();
    }
}

void AskController::useFoundServer() {
    // With no server found the availability offers nothing and this does nothing.
    if (const auto found = availability_.foundServer()) {
        actions_.useModelServer(found->address);
    }
}

// askExample() indexes this list, and the screen names its buttons by position in it.
QStringList AskController::examples() {
    return {tr("What was the order number I saw last week?"), tr("Which articles did I read yesterday?"),
            tr("What did I work on most this week?")};
}

QString AskController::unavailableTitle() {
    return tr("Ask needs the local model");
}

QString AskController::searchHint() const {
    return tr("Search still works everywhere: press %1 and type what you remember.")
        .arg(actions_.shortcutText(settings_.hotKey()));
}

void AskController::setQuestion(const QString& text) {
    // Equal text returns early, so the screen's echo of what the user typed emits no second
    // questionChanged.
    if (text == question_) {
        return;
    }
    question_ = text;
    emit questionChanged();
}

bool AskController::canSend() const {
    if (!availability_.isAvailable()) {
        return false;
    }
    // Only spaces and tabs count as blank here; ask() trims every kind of white space.
    for (const QChar character : question_) {
        if (character != QLatin1Char(' ') && character != QLatin1Char('\t')) {
            return true;
        }
    }
    return false;
}

QString AskController::tooLongText() {
    // %L writes the limits with the locale's digit grouping; qulonglong picks the integer overload
    // of arg.
    return tr("That question is too long to search for. Ask it in at most %L1 words and %L2 characters.")
        .arg(static_cast<qulonglong>(ostrel::SearchQuery::maximumWords))
        .arg(static_cast<qulonglong>(ostrel::SearchQuery::maximumCharacters));
}

void AskController::ask() {
    const QString text = question_.trimmed();
    // asking_ keeps one question in flight; a second press while waiting is ignored.
    if (text.isEmpty() || asking_ || !availability_.isAvailable()) {
        return;
    }
    // The memory is searched for the question itself when its keywords find nothing; a question
    // past what a search reads would be searched only in part, and costs the model as much again.
    if (ostrel::SearchQuery(text.toStdString(), std::nullopt, std::nullopt, {}, 0,
                            ostrel::SearchQuery::Sort::relevance)
            .isShortened()) {
        // Appended as already failed, with no sources; the composer keeps its text and asking_
        // stays false.
        exchanges_.push_back({text, tooLongText(), {}, true});
        emit exchangeAdded();
        return;
    }
    // The composer empties through setQuestion, so the screen clears its field by the same signal.
    setQuestion({});
    asking_ = true;
    emit askingChanged();
    exchanges_.push_back({text, std::nullopt, {}, false});
    // Exchanges are only appended until an erase clears them all, and an erase is caught by the
    // counter check, so this index still names the same exchange when the answer arrives.
    const std::size_t index = exchanges_.size() - 1;
    emit exchangeAdded();

    // The counters are captured by value: differing from the members on return means an erase or a
    // deletion happened while the model worked.
    whenFinished(ai_.answer(text, hub_), this,
                 [this, index, removals = removals_, erases = erases_](QFuture<AIService::Answer> future) {
                     // Its question went with the memory.
                     if (erases != erases_) {
                         // There is no exchange left to fill; only the asking state is given back.
                         asking_ = false;
                         emit askingChanged();
                         return;
                     }
                     std::exception_ptr failure;
                     try {
                         // A result means success; without one, waitForFinished() rethrows the
                         // stored exception, which lands in the catch below.
                         if (future.resultCount() > 0) {
                             AIService::Answer answer = future.result();
                             answered(index, std::move(answer.text), std::move(answer.sources), false);
                             // Its moments were found before a deletion that ended meanwhile.
                             if (removals != removals_) {
                                 // checkSources() checks every exchange, this new one among them,
                                 // against the store as it is now.
                                 checkSources();
                             }
                             return;
                         }
                         future.waitForFinished(); // rethrows what answering threw
                     } catch (...) {
                         failure = std::current_exception();
                     }
                     // The failure text takes the answer's place, with no sources and failed set;
                     // answered() also ends the asking state.
                     answered(index, ModelFailureText::describe(failure, format_), {}, true);
                 });
}

void AskController::answered(std::size_t index, QString text, std::vector<ostrel::SearchHit> sources,
                             bool failed) {
    Exchange& exchange = exchanges_[index];
    exchange.answer = std::move(text);
    exchange.sources = std::move(sources);
    exchange.failed = failed;
    // The exchange is announced before asking ends, so the screen shows the answer before it swaps
    // the indicator back for the send button.
    emit exchangeChanged(static_cast<int>(index));
    asking_ = false;
    emit askingChanged();
}

void AskController::momentsRemoved() {
    // Counting first makes any answer still on its way see a different count and check its own
    // sources when it lands.
    ++removals_;
    checkSources();
}

void AskController::memoryErased() {
    ++erases_;
    // A pending answer sees erases_ changed and is dropped rather than written into a cleared
    // vector.
    exchanges_.clear();
    emit conversationCleared();
}

void AskController::checkSources() {
    // Every cited frame id across the conversation; the set reads each id once, e.g. ids 4, 9, 4
    // become {4, 9}.
    std::set<std::int64_t> shown;
    for (const Exchange& exchange : exchanges_) {
        for (const ostrel::SearchHit& source : exchange.sources) {
            shown.insert(source.frame.id);
        }
    }
    // Without any sources nothing can have been deleted, and the store is not read.
    if (shown.empty()) {
        return;
    }
    // Runs against the store and returns the ids among those shown that the store no longer has a
    // frame for.
    whenFinished(hub_.readAsync([shown](ostrel::MemoryStore& store) {
        std::set<std::int64_t> deleted;
        for (const std::int64_t id : shown) {
            if (!store.frame(id)) {
                deleted.insert(id);
            }
        }
        return deleted;
    }),
                 this, [this, shown](QFuture<std::set<std::int64_t>> answer) {
                     // A check that failed counts every source as deleted: nothing deleted may stay.
                     dropAnswersDrawnOn(
                         futureOutcome(answer, "Checking the sources of Ask's answers").value_or(shown));
                 });
}

void AskController::dropAnswersDrawnOn(const std::set<std::int64_t>& deleted) {
    // An exchange citing any deleted id loses its answer and sources; e.g. sources {4, 9} and
    // deleted {9} replace it, deleted {7} leaves it.
    for (std::size_t index = 0; index < exchanges_.size(); ++index) {
        Exchange& exchange = exchanges_[index];
        const bool drawnOnDeleted =
            std::any_of(exchange.sources.begin(), exchange.sources.end(),
                        [&](const ostrel::SearchHit& source) { return deleted.contains(source.frame.id); });
        if (drawnOnDeleted) {
            // The question and the failed flag stay; only the answer and its sources go.
            exchange.answer = deletedAnswerText();
            exchange.sources.clear();
            emit exchangeChanged(static_cast<int>(index));
        }
    }
}

QString AskController::deletedAnswerText() {
    return tr("This answer drew on moments that were deleted, so it is no longer shown.");
}

void AskController::askExample(int index) {
    const QStringList questions = examples();
    // An index outside the example list is ignored.
    if (index < 0 || index >= questions.size()) {
        return;
    }
    // The example goes through the composer and the same checks as typed text; if ask() refuses,
    // it stays in the composer.
    setQuestion(questions[index]);
    ask();
}

QString AskController::sourceNumber(std::size_t index) {
    // The index is zero-based, so index 0 gives "[1]".
    return tr("[%1]").arg(index + 1);
}

QString AskController::sourceTitle(const ostrel::SearchHit& source) const {
    return QString::fromStdString(source.frame.displayTitle());
}

QString AskController::sourceDetail(const ostrel::SearchHit& source) const {
    const ostrel::FrameSummary& frame = source.frame;
    // Without an app name the detail begins with " · " followed by the moment's label.
    return (frame.appName ? QString::fromStdString(*frame.appName) : QString()) + QStringLiteral(" · ") +
           format_.momentLabel(frame.timestamp, clock_.now());
}

void AskController::openSource(std::size_t exchange, std::size_t source) {
    // Both indexes are checked against the current conversation: a deletion may have emptied an
    // exchange's sources since its view was drawn.
    if (exchange >= exchanges_.size() || source >= exchanges_[exchange].sources.size()) {
        return;
    }
    const ostrel::FrameSummary& frame = exchanges_[exchange].sources[source].frame;
    const std::int64_t frameID = frame.id;
    const ostrel::Time timestamp = frame.timestamp;
    // The find is counted before the timeline opens.
    actions_.recordFind();
    actions_.openTimeline(frameID, timestamp);
}

} // namespace vesperline
