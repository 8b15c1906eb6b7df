#pragma once

#include "Platform/LanguageModel.h"
#include "Rules/WorkLog.h"
#include "Runtime/SerialQueue.h"
#include "Runtime/SystemClock.h"
#include "Storage/MemoryStore.h"
#include "Storage/SearchHit.h"
#include "Store/Format.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vesperline {

class StoreHub;

// The application's one gateway to the language model on this computer: whether it can be used,
// answers to questions from numbered excerpts of the memory, and the journal's daily summary.
//
// Create and destroy it on the main thread; its operations may be called from any thread. Each
// request (a question, a summary) runs on a worker thread of its own as soon as it is made, so a
// question never waits for a summary the model is still writing, nor for another question. Whether
// the model can be used is checked on a queue of its own and kept, so reading it never waits for the
// model. Destroying the service ends the requests in flight (with their failure or fallback) and
// waits for them.
//
// The model's server is asked whether it can be used at the first check, when the user names where
// the model is, and after a failure: a check that found it unusable, or a request that failed. While
// the last check found it usable, asking to refresh asks the server nothing (a request that fails is
// what tells that it went away). After a failure a refresh checks again only once a wait has passed
// since that failure, which doubles with each failed check in a row up to a minute, and starts again
// from a few seconds when a check finds the model usable. The waits run on the clock's uptime.
class AIService final : public QObject {
    Q_OBJECT

  public:
    // The search keywords the model makes of a question.
    struct SearchPlan {
        std::vector<std::string> keywords;
        std::int64_t days = 0; // how many days back to search; 0 for no limit

        // The JSON schema the model's reply follows.
        static const nlohmann::ordered_json& schema();
        // The plan in the model's reply: its first JSON object, also when a code block or other text
        // surrounds it. Throws platform::LanguageModelError when the reply holds no such object, or
        // when the object lacks "keywords" (a list of texts) or "days" (an integer).
        static SearchPlan fromJSON(std::string_view reply);

        bool operator==(const SearchPlan&) const = default;
    };

    struct Answer {
        QString text; // never starts or ends with white space
        // The moments the answer could cite: element i is excerpt [i + 1].
        std::vector<ostrel::SearchHit> sources;
    };

    struct Summary {
        QString text;
        QString source; // "ai" when the model wrote the text, "template" for the plain fallback
        bool operator==(const Summary&) const = default;
    };

    // When the first availability check begins: on creation, or at the first `refreshAvailability`
    // (the application's start waits with it until its window is on screen, since the check loads
    // the model's client).
    enum class FirstCheck { onCreation, onRefresh };

    // `model`, `clock` and `format` must outlive the service.
    explicit AIService(platform::LanguageModel& model, const ostrel::Clock& clock = systemClock(),
                       const Format& format = Format::current(),
                       FirstCheck firstCheck = FirstCheck::onCreation);
    ~AIService() override;
    AIService(const AIService&) = delete;
    AIService& operator=(const AIService&) = delete;

    // Why the model cannot be used, as last checked; absent when it can. Until the first check has
    // ended, it cannot. Never waits.
    std::optional<QString> availabilityMessage() const;
    // Starts a new check in the background when checks have not begun yet, or when the last outcome
    // was a failure and the wait since it has passed; never while one is running. Returns whether it
    // started one. availabilityChanged() follows when its outcome (or where the model is) differs
    // from the last one.
    bool refreshAvailability();
    // The wait after a first failure, and the longest wait; seconds.
    static constexpr double firstRecheckWait = 5;
    static constexpr double longestRecheckWait = 60;

    using Location = platform::LanguageModel::Location;
    // Where the model is, as last checked; with nothing named, the server found to propose, or none.
    std::optional<Location> location() const;
    // Names the model's address and name as the user entered them (an empty address names none) and
    // checks again, once checks have begun.
    void setNamedLocation(const QString& address, const QString& modelName);

    // Answers a question about what the user saw, from at most eight moments that the search plan's
    // keywords (or else the question itself) find in `hub`, which must outlive the call. An answer
    // the model had to stop short ends with a sentence that says it was cut. Fails with
    // AIUnavailableError, before any search, while the model cannot be used, and with
    // platform::LanguageModelError when the model fails; a failed search only finds nothing. An
    // answer the model left empty (its reasoning only) is `ModelFailureText::unusable`, with the
    // sources found.
    QFuture<Answer> answer(const QString& question, StoreHub& hub);

    // A few sentences about the day from the model, or the plain fallback text when the model cannot
    // be used or the future was cancelled before the model was asked. When the model failed (logged),
    // the fallback is led by what went wrong in Ask's words (`ModelFailureText::describe`); a summary
    // the model left empty or cut short is not the model's: the fallback is led by a sentence that
    // says so. Never fails.
    QFuture<Summary> summarize(const ostrel::WorkLog& log,
                               const std::vector<ostrel::MemoryStore::TitleCount>& titles);

    // The day in plain sentences, without the model.
    QString fallbackSummary(const ostrel::WorkLog& log) const;

    // What ends an answer that the model had to stop short.
    static QString cutAnswerText();
    // What leads the fallback summary when the model's summary was empty or cut short.
    static QString unusableSummaryText();

  signals:
    // The outcome of an availability check differs from the one before; on the main thread.
    void availabilityChanged();

  private:
    using Unavailability = platform::LanguageModel::Unavailability;

    std::optional<Unavailability> lastUnavailability() const;
    // Posts a check, unless one a refresh posted is still to end. Called with `availabilityLock_` held.
    bool startCheck();
    // On the availability queue. `refresh`: the check was posted by `startCheck`.
    void check(bool refresh);
    static QString message(Unavailability reason);

    // One request to the model; a failure counts as one of the model's, checked again unless the
    // wait since the last failure still runs.
    platform::LanguageModel::Reply respond(const platform::LanguageModel::Request& request);
    SearchPlan makeSearchPlan(const QString& question);
    Answer answerNow(const QString& question, StoreHub& hub);
    std::vector<ostrel::SearchHit> search(StoreHub& hub, const std::string& text,
                                          std::optional<ostrel::Time> from, std::int64_t limit,
                                          ostrel::Time now) const;
    QString excerpts(const std::vector<ostrel::SearchHit>& sources, ostrel::Time now) const;

    Summary summarizeNow(const ostrel::WorkLog& log,
                         const std::vector<ostrel::MemoryStore::TitleCount>& titles,
                         const QPromise<Summary>& promise);
    QString modelSummary(const ostrel::WorkLog& log,
                         const std::vector<ostrel::MemoryStore::TitleCount>& titles);

    // Runs `work(promise)` on a worker thread of its own; the future holds its result or exception.
    template <typename Result, typename Work> QFuture<Result> runRequest(Work work) {
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        requests_.start([promise, work = std::move(work)]() mutable {
            try {
                promise->addResult(work(*promise));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    platform::LanguageModel& model_;
    const ostrel::Clock& clock_;
    const Format& format_;
    std::stop_source stop_;
    mutable std::mutex availabilityLock_;
    std::optional<Unavailability> unavailability_ = Unavailability::other;
    std::optional<Location> location_;
    bool checksStarted_ = false;
    bool checking_ = false; // a check posted by `startCheck` has not ended
    // Whether the last outcome was a failure: the last check found the model unusable, or a request
    // failed since.
    bool failing_ = false;
    double quietUntil_ = 0;                 // the uptime before which no failure is checked again
    double recheckWait_ = firstRecheckWait; // how long the next failed check keeps checks quiet
    // Declared last: destroyed first, they finish their work while the rest still stands.
    SerialQueue availabilityQueue_;
    QThreadPool requests_;
};

} // namespace vesperline
