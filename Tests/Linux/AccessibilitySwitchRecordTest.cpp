// The record of the desktop's accessibility switch turned on by a run: taken over exactly when the
// process it names is gone, whatever reused its pid or wherever it was written.
#include "Platform/Linux/AccessibilitySwitchRecord.h"

#include "Support/TemporaryDirectory.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace vesperline::platform {
namespace {

using Holder = AccessibilitySwitchRecord::Holder;

class AccessibilitySwitchRecordTest : public ::testing::Test {
  protected:
    QString path() const {
        return QString::fromStdString((folder.path() / "accessibility-switch.lock").string());
    }
    void writeRecord(const std::string& text) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
    }
    std::string recordText() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    testsupport::TemporaryDirectory folder;
};

TEST_F(AccessibilitySwitchRecordTest, ThisProcessIsNamedByItsBootPidAndStartTime) {
    const Holder me = Holder::current();
    EXPECT_FALSE(me.bootID.empty());
    EXPECT_EQ(me.pid, ::getpid());
    EXPECT_GT(me.startTime, 0u);
    EXPECT_EQ(Holder::parse(me.text()), me);
    for (const char* garbled :
         {"", "12345\nvesperline\nhost\n", "boot 0 5", "boot -3 5", "boot 12 x", "a b c d"}) {
        EXPECT_EQ(Holder::parse(garbled), std::nullopt) << garbled;
    }
}

TEST_F(AccessibilitySwitchRecordTest, ARecordIsTakenOverOnlyOnceTheProcessItNamesIsGone) {
    QProcess sleeper;
    sleeper.start("sleep", {"300"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const std::optional<Holder> alive = Holder::running(sleeper.processId());
    ASSERT_TRUE(alive);
    const Holder me = Holder::current();

    const struct {
        const char* name;
        std::string record;
        bool takenOver;
    } cases[] = {
        {"another running process", alive->text(), false},
        // The pid now belongs to a process that started at another moment: the holder is gone.
        {"a reused pid", Holder{me.bootID, alive->pid, alive->startTime + 1}.text(), true},
        {"another boot, or another computer sharing the home folder",
         Holder{"other-boot", alive->pid, alive->startTime}.text(), true},
        {"a pid nobody has", Holder{me.bootID, 4194304, 1}.text(), true},
        {"a record of an older kind", "12345\nvesperline\nother-host\n", true},
        {"an empty record", "", true},
    };
    for (const auto& c : cases) {
        writeRecord(c.record);
        AccessibilitySwitchRecord record(path());
        EXPECT_EQ(record.takeOverLeftRecord(), c.takenOver) << c.name;
        EXPECT_EQ(recordText(), c.takenOver ? me.text() : c.record) << c.name << ": held by this run now";
    }
    sleeper.kill();
    sleeper.waitForFinished();
}

TEST_F(AccessibilitySwitchRecordTest, AHeldRecordIsKeptUntilReleasedAndNothingIsLeftThen) {
    AccessibilitySwitchRecord record(path());
    EXPECT_FALSE(record.takeOverLeftRecord()) << "no record left";
    record.hold();
    EXPECT_EQ(recordText(), Holder::current().text());
    EXPECT_FALSE(AccessibilitySwitchRecord(path()).takeOverLeftRecord()) << "this process still runs";
    record.release();
    EXPECT_FALSE(QFile::exists(path()));
}

} // namespace
} // namespace vesperline::platform
