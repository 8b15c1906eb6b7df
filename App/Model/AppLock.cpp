/*
 * Implements the password lock's flow. `unlock` answers true at once while the grace interval runs
 * or when no check is possible. Otherwise it makes one Request holding the prompt and a promise,
 * and later callers join that same promise. The prompt's submit callback sends the password to the
 * serial queue, and `whenFinished` brings the verdict back to `checked` on the main thread.
 * `checked` either settles the request or asks again. `finish` detaches the request, dismisses and
 * parks its prompt until the event loop turns, then settles the promise. A request's number keeps
 * a late verdict from settling a newer request.
 */
#include "Model/AppLock.h"

#include "Runtime/Log.h"
#include "Runtime/WhenFinished.h"

#include <QFuture>

namespace vesperline {

AppLock::AppLock(const ostrel::Clock& clock, platform::PasswordCheck& check, PromptFactory makePrompt,
                 QObject* parent)
    : QObject(parent), clock_(clock), check_(check), makePrompt_(std::move(makePrompt)),
      queue_(".applock", QThread::HighPriority) {}

AppLock::~AppLock() {
    // Settles the pending answer with false, so whoever waits on the future still gets a result
    // when the lock goes first.
    if (const std::unique_ptr<Request> request = std::move(request_)) {
        request->prompt->dismiss();
        request->answer.addResult(false);
        request->answer.finish();
    }
}

QFuture<bool> AppLock::unlock(const QString& reason) {
    // The comparison is strict: at the very moment `now` equals `unlockedUntil_`, the lock counts
    // as closed and the prompt asks.
    if (unlockedUntil_ && *unlockedUntil_ > clock_.now()) {
        return QtFuture::makeReadyFuture(true);
    }
    // No new request is made. Each joining caller gets the same future, so one password answers
    // them all.
    if (request_) {
        request_->prompt->present(reason);
        return request_->answer.future();
    }
    if (!check_.available()) {
        reportUnavailable();
        return QtFuture::makeReadyFuture(true);
    }
    request_ = std::make_unique<Request>();
    // `requests_` starts at 0, so the first request is number 1. `checked` compares against this
    // number.
    request_->number = ++requests_;
    request_->answer.start();
    request_->prompt = makePrompt_();
    QFuture<bool> answer = request_->answer.future();
    // Both callbacks capture `this` rather than the request: they act on whatever request is
    // current when they fire.
    request_->prompt->ask(
        reason, [this](platform::SecretBuffer password) { submit(std::move(password)); },
        [this] { finish(false); });
    return answer;
}

void AppLock::submit(platform::SecretBuffer password) {
    // A second password given while one is still being checked is dropped. So is one that arrives
    // after the request was settled.
    if (!request_ || request_->checking) {
        return;
    }
    request_->checking = true;
    // Shared, because queued blocks are copied; wiped on the queue as soon as it was checked.
    auto given = std::make_shared<platform::SecretBuffer>(std::move(password));
    QFuture<platform::PasswordCheck::Verdict> verdict = queue_.submit([this, given] {
        platform::PasswordCheck::Verdict verdict = check_.check(*given);
        given->wipe();
        return verdict;
    });
    whenFinished(verdict, this,
                 [this, number = request_->number](QFuture<platform::PasswordCheck::Verdict> done) {
                     checked(number, done.result());
                 });
}

void AppLock::checked(std::uint64_t number, const platform::PasswordCheck::Verdict& verdict) {
    if (!request_ || request_->number != number) {
        return; // that prompt was cancelled while its password was checked
    }
    request_->checking = false;
    switch (verdict.kind) {
    case platform::PasswordCheck::Verdict::Kind::accepted:
        // Only an accepted password opens the grace interval, which runs from now for 300 seconds.
        unlockedUntil_ = clock_.now() + graceInterval;
        finish(true);
        break;
    case platform::PasswordCheck::Verdict::Kind::refused:
        // The request and its prompt stay. `checking` was cleared above, so the next password the
        // user gives is taken.
        request_->prompt->askAgain(true);
        break;
    case platform::PasswordCheck::Verdict::Kind::unavailable:
        // Nothing the user types can be checked: the lock never shuts them out of their memory.
        qCInfo(Log::app(), "%s", verdict.failure.c_str());
        reportUnavailable();
        finish(true);
        break;
    case platform::PasswordCheck::Verdict::Kind::failed:
        qCWarning(Log::app(), "%s", verdict.failure.c_str());
        request_->prompt->askAgain(false);
        break;
    }
}

void AppLock::reportUnavailable() {
    if (!std::exchange(reportedUnavailable_, true)) {
        qCWarning(Log::app(),
                  "App lock: this system cannot check the password, so the memory opens without it");
    }
}

void AppLock::finish(bool answer) {
    // `request_` is emptied first. A new `unlock` made while the answer is delivered then starts a
    // fresh request instead of joining this settled one.
    std::unique_ptr<Request> request = std::move(request_);
    request->prompt->dismiss();
    // The prompt may be inside its own event handler (the cancel button): it goes after that.
    dismissed_.push_back(std::move(request->prompt));
    QMetaObject::invokeMethod(
        this, [this] { dismissed_.clear(); }, Qt::QueuedConnection);
    request->answer.addResult(answer);
    request->answer.finish();
}

} // namespace vesperline
