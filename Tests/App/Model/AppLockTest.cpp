/*
 * Tests the lock that guards the app behind the user's password. `unlock(reason)` returns a
 * `QFuture<bool>`; while no grace interval is open it asks through a prompt made by the factory,
 * checks what is typed with the fake check, and on success keeps `unlockedUntil()` at 300 s past
 * the clock. The fixture's manual clock, fake check and `PromptLog` are shared by reference with
 * the lock, and the scripted prompts report into the log. Verdicts and prompt teardown arrive
 * through the event loop, so the tests wait with `qWaitFor` rather than reading results at once.
 */
#include "Model/AppLock.h"

#include "Platform/Fake/FakePasswordCheck.h"
#include "ScriptedPrompt.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vesperline {
namespace {

using platform::SecretBuffer;

using testing::PromptLog;
using testing::ScriptedPrompt;

class AppLockTest : public ::testing::Test {
  protected:
    // `lock` takes references to `clock`, `check` and `prompt`, so it must stay declared after
    // them: members are built in declaration order.
    AppLockTest() : lock(clock, check, ScriptedPrompt::factory(prompt)) {}

    void type(const std::string& password) { prompt.submit(SecretBuffer(password)); }

    // Waits for the answer; false when none came.
    static std::optional<bool> answerOf(QFuture<bool> future) {
        // `nullopt` compares unequal to both `true` and `false`, so a five-second timeout fails
        // the caller's `EXPECT_EQ` instead of hanging.
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000)) {
            return std::nullopt;
        }
        return future.result();
    }

    // The manual clock moves only on `advance`, so `unlockedUntil()` can be compared exactly with
    // `now() + 300`.
    testsupport::ManualClock clock{1'750'000'000};
    // In these tests only "correct horse" succeeds; "wrong horse" is refused.
    platform::FakePasswordCheck check{"correct horse"};
    PromptLog prompt;
    AppLock lock;
};

TEST_F(AppLockTest, AsksOnceWithinTheGraceIntervalAndAgainAfterIt) {
    QFuture<bool> first = lock.unlock("open your screen memory");
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(prompt.reason, "open your screen memory");
    EXPECT_FALSE(first.isFinished());
    type("correct horse");
    EXPECT_EQ(answerOf(first), true);
    EXPECT_EQ(check.lastGiven(), "correct horse");
    EXPECT_EQ(prompt.dismissed, 1);
    // For example, a start of 1'750'000'000 gives an open period until 1'750'000'300.
    EXPECT_EQ(lock.unlockedUntil(), clock.now() + 300);
    // The prompt is destroyed later through the event loop, not inside the answer, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return prompt.destroyed == 1; }));

    // At 299 s the interval is still open, so the future finishes without a new prompt.
    clock.advance(299);
    EXPECT_EQ(answerOf(lock.unlock("open your screen memory")), true);
    EXPECT_EQ(prompt.asked, 1) << "still open";

    // At exactly 300 s, `now()` equals `unlockedUntil()` and the lock asks again, so the
    // interval's end is excluded.
    clock.advance(1);
    QFuture<bool> later = lock.unlock("open your screen memory");
    EXPECT_EQ(prompt.asked, 2) << "300 s after the success the lock asks again";
    type("correct horse");
    EXPECT_EQ(answerOf(later), true);
    EXPECT_EQ(check.checks, 2);
}

TEST_F(AppLockTest, ClearingTheOpenPeriodMakesTheNextRequestAsk) {
    QFuture<bool> first = lock.unlock("open your screen memory");
    type("correct horse");
    ASSERT_EQ(answerOf(first), true);
    lock.setUnlockedUntil(std::nullopt); // the screen locked
    QFuture<bool> second = lock.unlock("open your screen memory");
    EXPECT_EQ(prompt.asked, 2);
    type("correct horse");
    EXPECT_EQ(answerOf(second), true);
}

TEST_F(AppLockTest, RequestsWhileThePromptIsUpShareItAndItsAnswer) {
    QFuture<bool> main = lock.unlock("open your screen memory");
    QFuture<bool> quickSearch = lock.unlock("open your screen memory");
    EXPECT_EQ(prompt.asked, 1);
    type("correct horse");
    EXPECT_EQ(answerOf(main), true);
    EXPECT_EQ(answerOf(quickSearch), true);
    // Both futures were answered by one password check.
    EXPECT_EQ(check.checks, 1);
}

TEST_F(AppLockTest, AWrongPasswordIsRefusedAndAskedAgainInTheSamePrompt) {
    QFuture<bool> answer = lock.unlock("open your screen memory");
    type("wrong horse");
    // The verdict comes back asynchronously; `askedAgain` records one entry per re-ask, true when
    // the prompt was told the password was wrong.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.askedAgain.size() == 1; }));
    EXPECT_TRUE(prompt.askedAgain[0]) << "said to be wrong";
    EXPECT_FALSE(answer.isFinished());
    EXPECT_FALSE(lock.unlockedUntil());
    type("correct horse");
    EXPECT_EQ(answerOf(answer), true);
    EXPECT_EQ(prompt.asked, 1);
}

TEST_F(AppLockTest, CancellingAnswersFalseLeavesTheLockAsItWasAndTheNextRequestAsksAgain) {
    QFuture<bool> answer = lock.unlock("open your screen memory");
    prompt.cancel();
    EXPECT_EQ(answerOf(answer), false);
    EXPECT_EQ(prompt.dismissed, 1);
    EXPECT_FALSE(lock.unlockedUntil());
    EXPECT_EQ(check.checks, 0);

    QFuture<bool> next = lock.unlock("open your screen memory");
    EXPECT_EQ(prompt.asked, 2);
    prompt.cancel();
    EXPECT_EQ(answerOf(next), false);
}

TEST_F(AppLockTest, APasswordCheckedAfterItsPromptWasCancelledOpensNothing) {
    QFuture<bool> cancelled = lock.unlock("open your screen memory");
    type("correct horse");
    // The check of "correct horse" is already queued when the cancel lands; its verdict must be
    // dropped, not applied to a later prompt.
    prompt.cancel();
    EXPECT_EQ(answerOf(cancelled), false);

    // The next prompt's verdict comes back after the cancelled one's (one queue, in order), so once
    // it is here the first verdict has been seen too, and must not have answered this prompt.
    QFuture<bool> next = lock.unlock("open your screen memory");
    // A wrong password gives the second prompt a verdict that can be told apart from the stale
    // correct one.
    type("wrong horse");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.askedAgain.empty(); }));
    EXPECT_EQ(prompt.askedAgain, std::vector<bool>{true});
    EXPECT_FALSE(next.isFinished());
    EXPECT_FALSE(lock.unlockedUntil());
    EXPECT_EQ(check.checks, 2);
}

TEST_F(AppLockTest, ACheckThatFailsIsLoggedAndAskedAgain) {
    testsupport::LogCapture log;
    // A failing check re-asks without calling the password wrong and logs the message with an
    // "app: " prefix.
    check.setFailure("Password check failed: System error");
    QFuture<bool> answer = lock.unlock("open your screen memory");
    type("correct horse");
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.askedAgain.size() == 1; }));
    EXPECT_FALSE(prompt.askedAgain[0]) << "not said to be wrong";
    EXPECT_EQ(log.count("app: Password check failed: System error"), 1);
    EXPECT_FALSE(answer.isFinished());
    prompt.cancel();
    EXPECT_EQ(answerOf(answer), false);
}

TEST_F(AppLockTest, ACheckWithNothingToCheckAgainstOpensTheMemoryEveryTimeWithoutAGraceInterval) {
    testsupport::LogCapture log;
    // Unavailable means any input opens the memory, no grace interval is kept, and the log line is
    // written once across both attempts.
    check.setUnavailable("Password check found nothing to check against: Authentication service cannot "
                         "retrieve authentication info");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QFuture<bool> answer = lock.unlock("open your screen memory");
        type("anything");
        EXPECT_EQ(answerOf(answer), true) << attempt;
        EXPECT_EQ(prompt.dismissed, attempt);
        EXPECT_FALSE(lock.unlockedUntil()) << "the next request looks again";
    }
    EXPECT_TRUE(prompt.askedAgain.empty());
    EXPECT_EQ(log.count("cannot check the password"), 1) << "said once";
}

TEST_F(AppLockTest, ASystemThatCannotCheckThePasswordOpensWithoutAPrompt) {
    testsupport::LogCapture log;
    // With no password check at all, `unlock` answers true without ever creating a prompt.
    check.isAvailable = false;
    EXPECT_EQ(answerOf(lock.unlock("open your screen memory")), true);
    EXPECT_EQ(answerOf(lock.unlock("open your screen memory")), true);
    EXPECT_EQ(prompt.asked, 0);
    EXPECT_FALSE(lock.unlockedUntil());
    EXPECT_EQ(log.count("cannot check the password"), 1) << "said once";
}

TEST_F(AppLockTest, ALockDestroyedWithItsPromptUpAnswersFalse) {
    QFuture<bool> answer;
    {
        // A plain factory lambda; the lock is destroyed at the end of this block with its prompt
        // still up.
        AppLock shortLived(clock, check, [this] { return std::make_unique<ScriptedPrompt>(prompt); });
        answer = shortLived.unlock("open your screen memory");
    }
    EXPECT_EQ(answerOf(answer), false);
    EXPECT_EQ(prompt.destroyed, 1);
}

TEST_F(AppLockTest, AnAnsweredPromptOutlivesItsOwnHandlerAndGoesWithTheLockWhenNoEventComesAgain) {
    QFuture<bool> answer;
    {
        AppLock shortLived(clock, check, [this] { return std::make_unique<ScriptedPrompt>(prompt); });
        answer = shortLived.unlock("open your screen memory");
        prompt.cancel();
        EXPECT_EQ(prompt.dismissed, 1);
        // The prompt is kept alive past its own cancel handler, since its button may still be
        // running.
        EXPECT_EQ(prompt.destroyed, 0) << "its cancel button may still be on the stack";
    }
    // Left to the application instead, a dialog would be destroyed in the application's own teardown,
    // where a widget's destructor waits for good.
    EXPECT_EQ(prompt.destroyed, 1);
    EXPECT_EQ(answerOf(answer), false);
}

} // namespace
} // namespace vesperline
