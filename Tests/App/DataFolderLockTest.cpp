#include "Runtime/DataFolderLock.h"
#include "Runtime/SingleInstance.h"
#include "Support/KilledChild.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace vesperline;
using namespace std::chrono_literals;

namespace {

TEST(DataFolderLock, ASecondApplicationWithAnotherRuntimeFolderDoesNotRecordIntoTheSameMemory) {
    testsupport::DataFolder data;
    std::filesystem::create_directories(data.path());
    testsupport::TemporaryDirectory firstSession;
    testsupport::TemporaryDirectory secondSession;

    // Each claims the one-instance guard of its own runtime folder...
    const QString key = SingleInstance::keyFor(data.path());
    SingleInstance first(key, QString::fromStdString(firstSession.path().string()));
    SingleInstance second(key, QString::fromStdString(secondSession.path().string()));
    ASSERT_EQ(first.claim(0ms), SingleInstance::Claim::primary);
    ASSERT_EQ(second.claim(0ms), SingleInstance::Claim::primary);

    // ...and only the first gets the data folder.
    DataFolderLock firstLock(data.path());
    ASSERT_EQ(firstLock.acquire(0ms), DataFolderLock::Outcome::held);
    EXPECT_EQ(DataFolderLock(data.path()).acquire(0ms), DataFolderLock::Outcome::heldByOther);
    struct stat info {};
    ASSERT_EQ(::stat((data.path() / DataFolderLock::fileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Another process is refused too, while the holder lives.
    EXPECT_TRUE(testsupport::killedInChild([&] {
        if (DataFolderLock(data.path()).acquire(0ms) == DataFolderLock::Outcome::heldByOther) {
            testsupport::killHere();
        }
    }));
}

TEST(DataFolderLock, TheLockOfAProcessThatDiedIsFreeAtOnce) {
    testsupport::DataFolder data;
    std::filesystem::create_directories(data.path());
    ASSERT_TRUE(testsupport::killedInChild([&] {
        DataFolderLock lock(data.path());
        if (lock.acquire(0ms) == DataFolderLock::Outcome::held) {
            testsupport::killHere();
        }
    }));
    EXPECT_EQ(DataFolderLock(data.path()).acquire(0ms), DataFolderLock::Outcome::held);
    // A folder that is not there is told as such, not as another holder.
    EXPECT_EQ(DataFolderLock(data.path() / "missing").acquire(0ms), DataFolderLock::Outcome::unavailable);
}

// Both refusals stop the start with a text the user sees, naming the data folder.
TEST(DataFolderLock, ALockThatCannotBeTakenIsRefusedInWordsThatNameTheDataFolder) {
    testsupport::DataFolder data;
    std::filesystem::create_directories(data.path());
    const QString quotedFolder = QString::fromStdString("“" + data.path().string() + "”");
    // A lock file that cannot be opened: a folder stands in its place.
    std::filesystem::create_directories(data.path() / DataFolderLock::fileName);
    DataFolderLock unopenable(data.path());
    ASSERT_EQ(unopenable.acquire(0ms), DataFolderLock::Outcome::unavailable);
    const QString cannotLock = unopenable.refusalText(DataFolderLock::Outcome::unavailable);
    EXPECT_TRUE(cannotLock.contains(quotedFolder)) << cannotLock.toStdString();
    EXPECT_TRUE(cannotLock.contains("cannot lock its data folder")) << cannotLock.toStdString();
    EXPECT_TRUE(cannotLock.contains(QString::fromLocal8Bit(std::strerror(EISDIR))))
        << cannotLock.toStdString();
    std::filesystem::remove(data.path() / DataFolderLock::fileName);

    DataFolderLock holder(data.path());
    ASSERT_EQ(holder.acquire(0ms), DataFolderLock::Outcome::held);
    DataFolderLock second(data.path());
    ASSERT_EQ(second.acquire(0ms), DataFolderLock::Outcome::heldByOther);
    const QString held = second.refusalText(DataFolderLock::Outcome::heldByOther);
    EXPECT_TRUE(held.contains(quotedFolder)) << held.toStdString();
    EXPECT_TRUE(held.contains("already recording")) << held.toStdString();
}

} // namespace
