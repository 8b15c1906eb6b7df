#include "Runtime/DataFolderLock.h"
#include "Runtime/SingleInstance.h"
#include "Support/KilledChild.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

} // namespace
