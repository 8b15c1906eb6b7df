/*
 * Runs the real PAM library over service files written into each test's own temporary folder:
 * pam_exec with a script that compares the password, pam_debug answering a fixed result, and
 * pam_deny or pam_permit. The tests cover which service a check uses, how each PAM outcome becomes
 * a verdict kind, and how the account reader's state decides whether a check is available before
 * any password is asked. AccountPassword is checked against shadow password fields, `passwd
 * --status` lines and the running account. AppLockOverPamTest drives AppLock with a scripted
 * prompt over the same stacks.
 */
#include "Platform/Linux/PamPasswordCheck.h"

#include "App/Model/ScriptedPrompt.h"
#include "Model/AppLock.h"
#include "Support/ManualClock.h"
#include "Support/TemporaryDirectory.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesperline::platform {
namespace {

using Kind = PasswordCheck::Verdict::Kind;
using AccountState = AccountPassword::State;

// An account whose password is set: the stack alone decides.
AccountState usableAccount(const std::string&) {
    return AccountState::usable;
}

// A private PAM configuration: service files in a folder of the test's own, read through
// pam_start_confdir, so nothing of the system's PAM set-up is used or touched.
class PamPasswordCheckTest : public ::testing::Test {
  protected:
    // Replaces the whole file each time, so a test can rewrite a service between checks.
    void write(const std::string& name, const QByteArray& content) {
        QFile file(QString::fromStdString(folder.path() / name));
        // A failed open ends only this helper; the calling test runs on and then fails on its
        // verdicts.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A stack that accepts "correct horse" only: pam_exec hands the password the conversation
    // gave to a script, whose success skips pam_deny.
    void writeCheckingService(const std::string& name) {
        // pam_exec runs the script by the absolute path written into the service line.
        const std::string script = (folder.path() / "check-password.sh").string();
        // pam_exec's expose_authtok hands the password on standard input; NUL bytes are stripped
        // before comparing.
        write("check-password.sh", "password=$(tr -d '\\000')\n[ \"$password\" = 'correct horse' ]\n");
        // success=1 jumps over the pam_deny line to pam_permit; any other result is ignored, and
        // pam_deny, being requisite, ends the stack with a failure.
        write(name, QByteArray("auth [success=1 default=ignore] pam_exec.so quiet expose_authtok /bin/sh ") +
                        script.c_str() + "\nauth requisite pam_deny.so\nauth required pam_permit.so\n");
    }

    // A stack whose only module answers every authentication with `answer` (pam_debug's names:
    // "auth_err", "authinfo_unavail", ...), asking nothing.
    void writeAnsweringService(const std::string& answer) {
        // Writes only our own service, so this answer decides every check.
        write(PamPasswordCheck::ownService,
              QByteArray("auth required pam_debug.so auth=") + answer.c_str() + "\n");
    }

    // Each call builds a fresh check over the folder; the default reader leaves the decision to
    // the stack.
    PamPasswordCheck checkOver(PamPasswordCheck::AccountReader account = &usableAccount) {
        return PamPasswordCheck(folder.path().string(), std::move(account));
    }

    // Holds the service files and the script for this test only.
    testsupport::TemporaryDirectory folder;
};

TEST_F(PamPasswordCheckTest, OurServiceAcceptsTheRightPasswordAndRefusesAWrongOne) {
    writeCheckingService(PamPasswordCheck::ownService);
    write(PamPasswordCheck::defaultService, "auth required pam_permit.so\n");
    PamPasswordCheck check = checkOver();
    EXPECT_TRUE(check.available());
    // Our own service wins even though the default one is present too.
    EXPECT_EQ(check.service(), "vesperline");
    EXPECT_EQ(check.check(SecretBuffer("correct horse")).kind, Kind::accepted);
    EXPECT_EQ(check.check(SecretBuffer("correct hors")).kind, Kind::refused);
    // An empty password runs the stack like any other and is refused, not failed.
    EXPECT_EQ(check.check(SecretBuffer("")).kind, Kind::refused);
}

TEST_F(PamPasswordCheckTest, WithoutOurServiceTheDefaultStackDecides) {
    write(PamPasswordCheck::defaultService, "auth required pam_deny.so\n");
    PamPasswordCheck check = checkOver();
    EXPECT_TRUE(check.available());
    EXPECT_EQ(check.service(), "other");
    EXPECT_EQ(check.check(SecretBuffer("correct horse")).kind, Kind::refused);

    // Rewritten after the check was built, the new stack decides, so services are read at each
    // check and not at construction.
    write(PamPasswordCheck::defaultService, "auth required pam_permit.so\n");
    EXPECT_EQ(check.check(SecretBuffer("anything")).kind, Kind::accepted);
}

// No service file exists in the folder at all.
TEST_F(PamPasswordCheckTest, WithNoServiceAtAllNothingCanBeChecked) {
    PamPasswordCheck check = checkOver();
    // With no stack, a failed verdict must still say why.
    EXPECT_FALSE(check.available());
    const PasswordCheck::Verdict verdict = check.check(SecretBuffer("correct horse"));
    EXPECT_EQ(verdict.kind, Kind::failed);
    EXPECT_FALSE(verdict.failure.empty());
}

// A module that cannot be loaded says nothing about the password, so the verdict is failed with a
// reason.
TEST_F(PamPasswordCheckTest, AStackThatCannotRunFailsRatherThanRefuses) {
    write(PamPasswordCheck::ownService, "auth required pam_no_such_module.so\n");
    PamPasswordCheck check = checkOver();
    const PasswordCheck::Verdict verdict = check.check(SecretBuffer("correct horse"));
    EXPECT_EQ(verdict.kind, Kind::failed) << verdict.failure;
    EXPECT_FALSE(verdict.failure.empty());
}

TEST_F(PamPasswordCheckTest, AStackWithNothingToCheckAgainstIsUnavailableAndAWrongPasswordIsRefused) {
    const struct {
        const char* answer;
        Kind kind;
    } cases[] = {
        {"authinfo_unavail", Kind::unavailable},
        {"user_unknown", Kind::unavailable},
        {"auth_err", Kind::refused},
        {"success", Kind::accepted},
    };
    for (const auto& [answer, kind] : cases) {
        writeAnsweringService(answer);
        // A fresh check per case, since each case rewrites the service file.
        const PasswordCheck::Verdict verdict = checkOver().check(SecretBuffer("correct horse"));
        EXPECT_EQ(verdict.kind, kind) << answer << ": " << verdict.failure;
    }
}

// A locked or empty password makes the check unavailable without any password given; unknown
// leaves it to the stack.
TEST_F(PamPasswordCheckTest, AnAccountWithALockedOrEmptyPasswordCannotBeChecked) {
    writeCheckingService(PamPasswordCheck::ownService);
    const struct {
        AccountState account;
        bool available;
    } cases[] = {
        {AccountState::usable, true},
        {AccountState::locked, false},
        {AccountState::empty, false},
        // Nothing known of it: the stack decides when a password is given.
        {AccountState::unknown, true},
    };
    for (const auto& [account, available] : cases) {
        PamPasswordCheck check = checkOver([account](const std::string&) { return account; });
        EXPECT_EQ(check.available(), available) << int(account);
    }
}

TEST_F(PamPasswordCheckTest, TheAccountIsReadAwayFromTheCallerAheadOfEachUnlock) {
    writeCheckingService(PamPasswordCheck::ownService);
    // Shared with the readings: the one started after the last unlock may still run after the test.
    struct Readings {
        std::mutex mutex;
        std::vector<std::thread::id> readers;
    };
    auto readings = std::make_shared<Readings>();
    // The password is locked from the second reading on.
    PamPasswordCheck check = checkOver([readings](const std::string&) {
        std::lock_guard lock(readings->mutex);
        readings->readers.push_back(std::this_thread::get_id());
        return readings->readers.size() == 1 ? AccountState::usable : AccountState::locked;
    });
    EXPECT_TRUE(check.available());
    // The state read after the last unlock is the one the next unlock goes by.
    EXPECT_FALSE(check.available());
    // A reading may still be appending on its thread, so the list is read under the mutex.
    std::lock_guard lock(readings->mutex);
    // Both available() calls read the account, and every reading ran on a thread other than the
    // test's.
    ASSERT_GE(readings->readers.size(), 2u);
    for (const std::thread::id reader : readings->readers) {
        EXPECT_NE(reader, std::this_thread::get_id());
    }
}

// A leading '!' or '*' marks a locked field, an empty field reads as empty, and a hash as usable.
TEST(AccountPasswordTest, ReadsThePasswordFieldAndThePasswdStatus) {
    const struct {
        const char* field;
        AccountState state;
    } fields[] = {
        {"$y$j9T$abc$def", AccountState::usable},
        {"$6$salt$hash", AccountState::usable},
        {"!$6$salt$hash", AccountState::locked},
        {"!", AccountState::locked},
        {"*", AccountState::locked},
        {"!*", AccountState::locked},
        {"", AccountState::empty},
    };
    for (const auto& [field, state] : fields) {
        EXPECT_EQ(AccountPassword::ofField(field), state) << field;
    }
    // The second word of a status line decides: P or PS usable, L or LK locked, NP empty; a
    // refusal message or an empty line reads as unknown.
    const struct {
        const char* line;
        AccountState state;
    } lines[] = {
        {"ada P 2025-05-20 0 99999 7 -1", AccountState::usable},
        {"root L 2025-05-20 0 99999 7 -1", AccountState::locked},
        {"kiosk NP 2025-05-20 0 99999 7 -1", AccountState::empty},
        {"ada PS 2025-05-20 0 99999 7 -1 (Password set, SHA512 crypt.)", AccountState::usable},
        {"root LK 2025-05-20 0 99999 7 -1 (Password locked.)", AccountState::locked},
        {"passwd: You may not view or modify password information for root.", AccountState::unknown},
        {"", AccountState::unknown},
    };
    for (const auto& [line, state] : lines) {
        EXPECT_EQ(AccountPassword::ofStatusLine(line), state) << line;
    }
}

TEST(AccountPasswordTest, TheRunningAccountReadsAsPasswdReportsIt) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_TRUE(entry);
    QProcess passwd;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C keeps passwd's output in the untranslated form that ofStatusLine parses.
    environment.insert("LC_ALL", "C");
    passwd.setProcessEnvironment(environment);
    passwd.start("passwd", {"--status", entry->pw_name});
    ASSERT_TRUE(passwd.waitForFinished(5000));
    ASSERT_EQ(passwd.exitCode(), 0) << passwd.readAllStandardError().toStdString();
    const AccountState reported =
        AccountPassword::ofStatusLine(passwd.readAllStandardOutput().trimmed().toStdString());
    // An unknown state would make the comparison prove nothing, so the test stops here.
    ASSERT_NE(reported, AccountState::unknown);
    EXPECT_EQ(AccountPassword::of(entry->pw_name), reported);
}

// The app lock over the real PAM library with a stack of the test's own.
class AppLockOverPamTest : public PamPasswordCheckTest {
  protected:
    // Spins the event loop for up to 10 s; nullopt on a timeout makes the caller's EXPECT fail
    // instead of blocking.
    static std::optional<bool> answerOf(const QFuture<bool>& future) {
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000)) {
            return std::nullopt;
        }
        return future.result();
    }

    // A manual clock that these tests never advance.
    testsupport::ManualClock clock{1'750'000'000};
    testing::PromptLog prompt;
};

TEST_F(AppLockOverPamTest, NoAuthenticationInformationOpensTheMemoryAndAWrongPasswordAsksAgain) {
    writeAnsweringService("authinfo_unavail");
    PamPasswordCheck unavailable = checkOver();
    AppLock open(clock, unavailable, testing::ScriptedPrompt::factory(prompt));
    QFuture<bool> answer = open.unlock("open your screen memory");
    // The prompt is shown as soon as unlock is called.
    ASSERT_EQ(prompt.asked, 1);
    prompt.submit(SecretBuffer("anything"));
    // authinfo_unavail maps to unavailable, and the lock opens rather than shutting the user out.
    EXPECT_EQ(answerOf(answer), true) << "nothing to check against: the user is not shut out";
    EXPECT_TRUE(prompt.askedAgain.empty());

    writeAnsweringService("auth_err");
    PamPasswordCheck refusing = checkOver();
    AppLock locked(clock, refusing, testing::ScriptedPrompt::factory(prompt));
    QFuture<bool> refused = locked.unlock("open your screen memory");
    // Both locks log into the same prompt, so the count goes on from the first unlock.
    ASSERT_EQ(prompt.asked, 2);
    prompt.submit(SecretBuffer("anything"));
    // The check runs off the caller's thread, so the test waits for the second prompt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.askedAgain.size() == 1; }, 10000));
    EXPECT_TRUE(prompt.askedAgain[0]) << "said to be wrong";
    EXPECT_FALSE(refused.isFinished());
    EXPECT_FALSE(locked.unlockedUntil());
    prompt.cancel();
    // Cancelling the repeated prompt ends the unlock with false.
    EXPECT_EQ(answerOf(refused), false);
}

TEST_F(AppLockOverPamTest, AnAccountWithALockedPasswordOpensWithoutAPrompt) {
    writeCheckingService(PamPasswordCheck::ownService);
    PamPasswordCheck check = checkOver([](const std::string&) { return AccountState::locked; });
    AppLock lock(clock, check, testing::ScriptedPrompt::factory(prompt));
    EXPECT_EQ(answerOf(lock.unlock("open your screen memory")), true);
    // A locked account password makes the check unavailable, so the lock opens without asking.
    EXPECT_EQ(prompt.asked, 0);
}

} // namespace
} // namespace vesperline::platform
