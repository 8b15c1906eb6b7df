// Forgetting, deleting and erasing through the app model, and the recovery from a database found
// damaged while the app runs.
#include "AppModelFixture.h"
#include "ScriptedPrompt.h"

#include "Model/DatabaseAlert.h"
#include "Storage/FindCounter.h"
#include "Storage/OstrelPaths.h"
#include "Storage/SQLiteError.h"
#include "Store/PendingDeletions.h"
#include "Store/SegmentManager.h"
#include "Support/LogCapture.h"
#include "Support/Moment.h"

#include <QDateTime>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vesperline::testing {
namespace {

namespace fs = std::filesystem;

class AppModelDeletionTest : public AppModelFixture {
  protected:
    std::int64_t frameCount() {
        return model->hub().readSync([](ostrel::MemoryStore& store) {
            return static_cast<std::int64_t>(store.frames(0, 1e12, 1000, false).size());
        });
    }
    std::vector<std::int64_t> storeMoments(const std::vector<ostrel::Time>& times) {
        return model->hub().sync([&](ostrel::MemoryStore& store) {
            std::vector<std::int64_t> ids;
            for (ostrel::Time at : times) {
                ids.push_back(
                    store.insertFrame(testsupport::Moment(at).app("org.example.editor").lines({"x"})));
            }
            return ids;
        });
    }
    std::vector<std::string> quarantined() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder.path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("ostrel-damaged-") && name.ends_with(".sqlite")) {
                names.push_back(name);
            }
        }
        return names;
    }
    // Runs `operation` with a completion and waits for it.
    template <typename Operation> void await(Operation operation) {
        bool done = false;
        operation([&] { done = true; });
        ASSERT_TRUE(eventually([&] { return done; }));
    }
};

TEST_F(AppModelDeletionTest, ForgettingTheLastMinutesTakesWhatFallsInThemAndNothingOlder) {
    launch();
    const ostrel::Time now = clock.now();
    const auto ids = storeMoments({now - 6 * 60, now - 4 * 60, now});
    await([&](auto done) { model->deleteRecent(5, done); });
    EXPECT_EQ(frameCount(), 1);
    EXPECT_TRUE(model->hub().readSync([&](ostrel::MemoryStore& store) { return store.frame(ids[0]); }));
}

TEST_F(AppModelDeletionTest, ForgettingTheLastMinutesTakesMomentsAClockRunningAheadStamped) {
    launch();
    const ostrel::Time now = clock.now();
    // The clock ran a day ahead for a while, then came back to the true time.
    const auto kept = storeMoments({now - 3600});
    storeMoments({now + 86400 - 60, now + 86400 - 45, now + 86400 - 30, now - 20, now});
    await([&](auto done) { model->deleteRecent(5, done); });
    EXPECT_EQ(frameCount(), 1);
    EXPECT_TRUE(model->hub().readSync([&](ostrel::MemoryStore& store) { return store.frame(kept[0]); }));
}

// A repair lost the rows of a segment's moments, and of another segment altogether: forgetting today
// takes both files, which no moment names, and spares the file of yesterday's moment.
TEST_F(AppModelDeletionTest, ForgettingTodayTakesTheSegmentFilesOfTodayThatNoMomentNames) {
    launch();
    const ostrel::Time now = clock.now();
    const auto placeFile = [&](ostrel::Time start) {
        const std::string path = SegmentManager::storedPath(1, start);
        const fs::path file = model->hub().frameFile(path);
        fs::create_directories(file.parent_path());
        std::ofstream out(file);
        out << platform::FakeVideoFiles::header << "\n";
        for (int index = 0; index < 8; ++index) {
            out << "frame " << index << " 1920x1080\n";
        }
        out << "end\n";
        return std::pair(path, file);
    };
    const auto [namedPath, named] = placeFile(now - 600);
    const auto [unaccountedPath, unaccounted] = placeFile(now - 300);
    const auto [yesterdayPath, yesterday] = placeFile(now - 86400);
    model->hub().sync([&](ostrel::MemoryStore& store) {
        const std::int64_t segment = store.openSegment(namedPath, 1, now - 600, 1920, 1080);
        store.closeSegment(segment, now - 590, 8, 64);
        const std::int64_t old = store.openSegment(yesterdayPath, 1, now - 86400, 1920, 1080);
        store.closeSegment(old, now - 86390, 8, 64);
        for (int index = 0; index < 8; ++index) {
            store.insertFrame(testsupport::Moment(now - 86400 + index).inSegment(old, index).lines({"x"}));
        }
        store.setMetaValue(ostrel::MemoryStore::unaccountedSegmentFilesKey, unaccountedPath);
    });

    const AppModel::TimeRange today = model->forgetRange(AppModel::ForgetOption::today(), now);
    await([&](auto done) { model->deleteRange(today.from, today.to, done); });

    EXPECT_FALSE(fs::exists(named));
    EXPECT_FALSE(fs::exists(unaccounted));
    EXPECT_TRUE(fs::exists(yesterday));
    EXPECT_EQ(frameCount(), 8);
}

TEST_F(AppModelDeletionTest, ForgettingTakesTheLastMinutesOrTodayAndEverythingStampedLater) {
    create();
    const struct {
        AppModel::ForgetOption option;
        AppModel::TimeRange range;
    } cases[] = {
        {AppModel::ForgetOption::lastMinutes(15), {friday - 900, ostrel::endOfTime}},
        {AppModel::ForgetOption::lastMinutes(60), {friday - 3600, ostrel::endOfTime}},
        // From midnight in Istanbul.
        {AppModel::ForgetOption::today(), {friday - 10 * 3600, ostrel::endOfTime}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model->forgetRange(c.option, friday), c.range);
    }
}

// The view that asked may close while the lock asks (the tray's popover does as the password dialog
// takes the keyboard): the model alone carries the request to its end.
TEST_F(AppModelDeletionTest, ALockedForgetDeletesOnlyAfterTheRightPassword) {
    PromptLog prompts;
    passwordPrompt = ScriptedPrompt::factory(prompts);
    defaults->values.insert("appLockEnabled", true);
    launch();
    const ostrel::Time now = clock.now();
    storeMoments({now - 2 * 3600, now - 600});
    std::vector<bool> answers;
    const auto forget = [&] {
        model->forget(AppModel::ForgetOption::lastMinutes(60),
                      [&](bool deleted) { answers.push_back(deleted); });
    };

    forget();
    ASSERT_EQ(prompts.asked, 1);
    prompts.cancel();
    ASSERT_TRUE(eventually([&] { return answers.size() == 1; }));
    EXPECT_FALSE(answers[0]);
    EXPECT_EQ(frameCount(), 2) << "a cancelled unlock deletes nothing";

    forget();
    ASSERT_EQ(prompts.asked, 2);
    prompts.submit(platform::SecretBuffer("wrong"));
    ASSERT_TRUE(eventually([&] { return prompts.askedAgain.size() == 1; }));
    EXPECT_EQ(frameCount(), 2) << "a wrong password deletes nothing";
    // Asked again while the question is up: the same dialog comes to the front, with that reason.
    prompts.reason.clear();
    forget();
    EXPECT_EQ(prompts.asked, 2);
    EXPECT_EQ(prompts.presented, 1);
    EXPECT_EQ(prompts.reason, "delete from your screen memory");
    prompts.submit(platform::SecretBuffer("secret"));
    ASSERT_TRUE(eventually([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(frameCount(), 1) << "the last hour went, the moment before it stayed";
}

TEST_F(AppModelDeletionTest,
       ALockedForgetDeletesTheRangeConfirmedAndWhatWasRecordedWhileThePasswordWasAsked) {
    PromptLog prompts;
    passwordPrompt = ScriptedPrompt::factory(prompts);
    defaults->values.insert("appLockEnabled", true);
    launch();
    const ostrel::Time confirmedAt = clock.now();
    storeMoments({confirmedAt - 310, confirmedAt - 290});
    bool deleted = false;
    model->forget(AppModel::ForgetOption::lastMinutes(5), [&](bool done) { deleted = done; });
    ASSERT_EQ(prompts.asked, 1);
    // The password comes 102 s later; meanwhile recording went on.
    clock.advance(102);
    const std::vector<std::int64_t> whileAsked = storeMoments({clock.now() - 1});
    prompts.submit(platform::SecretBuffer("secret"));
    ASSERT_TRUE(eventually([&] { return deleted; }));
    EXPECT_EQ(frameCount(), 1) << "only the moment before the confirmed five minutes stays";
    EXPECT_FALSE(
        model->hub().readSync([&](ostrel::MemoryStore& store) { return store.frame(whileAsked[0]); }));
}

TEST_F(AppModelDeletionTest, EveryDeletionTellsTheScreensOnceItsMomentsAreGone) {
    launch();
    const struct {
        const char* name;
        std::function<void(std::vector<std::int64_t> ids, std::function<void()> done)> run;
        int erases; // an erase also says the whole memory went, before the moments' removal
    } cases[] = {
        {"a range", [&](auto, auto done) { model->deleteRange(0, 1e12, done); }, 0},
        {"moments", [&](auto ids, auto done) { model->deleteFrame(ids, done); }, 0},
        {"everything", [&](auto, auto done) { model->eraseAll(done); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int64_t> ids = storeMoments({clock.now() - 60});
        QSignalSpy removed(model.get(), &AppModel::momentsRemoved);
        QSignalSpy erased(model.get(), &AppModel::memoryErased);
        int erasesBeforeRemoval = -1;
        const QMetaObject::Connection ordering =
            QObject::connect(model.get(), &AppModel::momentsRemoved,
                             [&] { erasesBeforeRemoval = static_cast<int>(erased.count()); });
        std::int64_t left = -1;
        const QMetaObject::Connection counting =
            QObject::connect(model.get(), &AppModel::momentsRemoved, [&] { left = frameCount(); });
        await([&](auto done) { c.run(ids, done); });
        EXPECT_EQ(removed.count(), 1);
        EXPECT_EQ(left, 0) << "told once the moments are gone";
        EXPECT_EQ(erased.count(), c.erases);
        EXPECT_EQ(erasesBeforeRemoval, c.erases);
        QObject::disconnect(counting);
        QObject::disconnect(ordering);
    }
}

// Forget, a locked Forget and "Delete this moment" each hold capture while the moments go. The screen
// the user then clicks back into still shows what was deleted: it is not stored again until it changes.
TEST_F(AppModelDeletionTest, WhatTheScreenShowedWhenADeletionWasConfirmedIsStoredAgainOnlyOnceItChanges) {
    PromptLog prompts;
    passwordPrompt = ScriptedPrompt::factory(prompts);
    completeOnboarding();
    launch();
    recordTheEditor();
    const struct {
        const char* name;
        bool locked;
        std::function<void(std::function<void()> done)> run;
    } cases[] = {
        {"Forget", false,
         [&](auto done) { model->forget(AppModel::ForgetOption::lastMinutes(5), [done](bool) { done(); }); }},
        {"a locked Forget", true,
         [&](auto done) {
             model->forget(AppModel::ForgetOption::lastMinutes(5), [done](bool) { done(); });
             prompts.submit(platform::SecretBuffer("secret"));
         }},
        {"Delete this moment", false, [&](auto done) { model->deleteFrame({model->lastSaved()->id}, done); }},
    };
    std::uint8_t grey = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->settings().setAppLockEnabled(c.locked);
        grey += 60;
        ASSERT_TRUE(saveAMoment(grey));
        await([&](auto done) { c.run(done); });
        ASSERT_EQ(frameCount(), 0);
        // The click back into the window: input, and the window drawn again as it was.
        capture.runningStreams().at(0)->deliver({platform::DisplaySample::Status::complete,
                                                 std::make_shared<ostrel::BGRAImage>(picture(grey)),
                                                 std::vector<ostrel::Rect>{{0, 0, 90, 80}}});
        for (int second = 0; second < 5; ++second) {
            userIdle.seconds = 0.2 + second;
            clock.advance(1);
            timers.fire(1.0);
            drain();
        }
        EXPECT_EQ(frameCount(), 0) << "stored again";
        userIdle.seconds = 5;
        EXPECT_TRUE(saveAMoment(grey + 30)) << "kept once the screen changes";
        await([&](auto done) { model->deleteRange(0, 1e12, done); });
    }
}

TEST_F(AppModelDeletionTest, TwoOverlappingDeletionsKeepTheHoldUntilBothHaveEnded) {
    completeOnboarding();
    launch();
    recordTheEditor();
    ASSERT_TRUE(saveAMoment(40));
    const std::int64_t first = model->lastSaved()->id;
    clock.advance(30);
    ASSERT_TRUE(saveAMoment(120));
    const std::int64_t second = model->lastSaved()->id;

    bool firstDone = false;
    bool secondDone = false;
    bool heldAtFirstEnd = false;
    model->deleteFrame({first}, [&] {
        firstDone = true;
        heldAtFirstEnd = model->tracker().suspended && !model->tracker().current();
        // A new picture while the second deletion still waits: nothing may be kept of it.
        capture.runningStreams().at(0)->deliver({platform::DisplaySample::Status::complete,
                                                 std::make_shared<ostrel::BGRAImage>(picture(200)),
                                                 std::vector<ostrel::Rect>{{0, 0, 90, 80}}});
        for (int i = 0; i < 3; ++i) {
            clock.advance(1);
            timers.fire(1.0);
        }
    });
    model->deleteFrame({second}, [&] {
        EXPECT_TRUE(firstDone) << "in the order asked";
        secondDone = true;
    });
    EXPECT_TRUE(model->operationsPending());
    ASSERT_TRUE(eventually([&] { return secondDone; }));
    EXPECT_TRUE(heldAtFirstEnd);
    EXPECT_EQ(frameCount(), 0) << "nothing was recorded while the second deletion ran";
    EXPECT_FALSE(model->operationsPending());
    EXPECT_FALSE(model->tracker().suspended);
    EXPECT_TRUE(model->tracker().current()) << "tracking goes on with a new span";
    EXPECT_FALSE(model->lastSaved());
    ASSERT_TRUE(saveAMoment(80)) << "capture goes on once both have ended";
}

// The app killed after a deletion was remembered and before capture was held leaves the segment it
// recorded into open; the next start finishes the deletion, closes the segment and must then take
// the pictures of the deleted moments off the disk, not leave them to a later drain.
TEST_F(AppModelDeletionTest, ADeletionCutShortWhileItsSegmentWasOpenLeavesNoPictureAfterTheRestart) {
    completeOnboarding();
    launch();
    recordTheEditor();
    ASSERT_TRUE(saveAMoment(40));
    ASSERT_TRUE(saveAMoment(120));
    const ostrel::Time confirmed = clock.now();
    stop();
    {
        ostrel::MemoryStore store(ostrel::OstrelPaths::databaseURL(dataFolder.path()), false);
        store.db().execute("UPDATE segments SET closed = 0;");
        PendingDeletions::remember(store, confirmed - 3600, confirmed + 5);
    }

    launch();
    const fs::path segments = ostrel::OstrelPaths::framesSubdirectory(dataFolder.path(), "segments");
    const auto segmentFiles = [&] {
        std::int64_t files = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(segments)) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        return files;
    };
    EXPECT_TRUE(eventually([&] {
        return segmentFiles() == 0 && model->hub().readSync([](ostrel::MemoryStore& store) {
            return store.pendingRewrites().empty();
        });
    })) << segmentFiles()
        << " segment files left";
    EXPECT_EQ(frameCount(), 0);
}

// The app stopped right after the erase was confirmed, before it held capture and began: the next
// start erases the memory all the same.
TEST_F(AppModelDeletionTest, AnEraseCutShortBeforeItBeganIsFinishedByTheNextStart) {
    launch();
    storeMoments({clock.now() - 10, clock.now()});
    bool erased = false;
    model->eraseAll([&] { erased = true; });
    EXPECT_TRUE(fs::exists(dataFolder.path() / "ostrel-erasing"))
        << "marked by the time the question may close: a kill then leaves nothing to wait for";
    stop();
    ASSERT_FALSE(erased);

    launch();
    EXPECT_EQ(frameCount(), 0);
    EXPECT_FALSE(fs::exists(dataFolder.path() / "ostrel-erasing"));
}

// The app stopped after the user deleted a chosen moment and before the deletion ran: the moment
// does not come back with the next start.
TEST_F(AppModelDeletionTest, AChosenMomentsDeletionCutShortBeforeItRanIsFinishedByTheNextStart) {
    launch();
    const std::vector<std::int64_t> ids = storeMoments({clock.now() - 20, clock.now() - 10, clock.now()});
    bool deleted = false;
    model->deleteFrame({ids[1]}, [&] { deleted = true; });
    stop();
    ASSERT_FALSE(deleted);

    launch();
    EXPECT_EQ(frameCount(), 2);
    EXPECT_FALSE(model->hub().readSync([&](ostrel::MemoryStore& store) { return store.frame(ids[1]); }));
    EXPECT_FALSE(meta("pending_moment_deletions")) << "nothing is left to finish";
    await([&](auto done) { model->deleteFrame({ids[0]}, done); });
    EXPECT_EQ(frameCount(), 1);
    EXPECT_FALSE(meta("pending_moment_deletions")) << "a deletion that ran is forgotten";
}

TEST_F(AppModelDeletionTest, ADisabledTrackerOpensNoSpanAndAnEmptyRangeStillEndsTheHold) {
    launch();
    ASSERT_FALSE(model->tracker().isEnabled());
    await([&](auto done) { model->deleteRange(clock.now() - 60, clock.now(), done); });
    EXPECT_FALSE(model->tracker().current());
    EXPECT_FALSE(model->tracker().suspended);
    EXPECT_FALSE(model->operationsPending());
}

TEST_F(AppModelDeletionTest, AFailedDeletionIsLoggedAndTheOperationStillEnds) {
    launch();
    storeMoments({clock.now() - 10});
    testsupport::LogCapture log;
    // A damaged-looking write error would start the recovery; a plain one only fails.
    model->hub().sync([](ostrel::MemoryStore& store) { store.db().execute("DROP TABLE frame_text"); });
    await([&](auto done) { model->deleteRange(0, clock.now(), done); });
    EXPECT_TRUE(log.count("Deleting a range of moments failed") > 0) << log.lines().join("\n").toStdString();
    EXPECT_FALSE(model->tracker().suspended);
}

TEST_F(AppModelDeletionTest, ErasingStartsAnEmptyMemoryWithTheSettingsAndTheFindCount) {
    launch();
    storeMoments({clock.now() - 10, clock.now()});
    model->recordFind();
    ASSERT_TRUE(eventually([&] { return model->finds().total == 1; }));
    model->settings().setMcpEnabled(true);
    ASSERT_TRUE(eventually([&] { return meta("mcp_enabled") == "1"; }));

    await([&](auto done) { model->eraseAll(done); });
    EXPECT_EQ(frameCount(), 0);
    EXPECT_EQ(meta("mcp_enabled"), "1") << "the new database has the switch";
    EXPECT_TRUE(eventually([&] {
        return model->hub().sync([&](ostrel::MemoryStore& store) {
            return ostrel::FindCounter::load(store, clock.now()).total;
        }) == 1;
    })) << "the find count survives";
    EXPECT_FALSE(model->tracker().suspended);
}

TEST_F(AppModelDeletionTest, DamageWhileRunningAsksOnceAndStartsANewMemory) {
    launch();
    storeMoments({clock.now()});
    model->recordFind();
    ASSERT_TRUE(eventually([&] { return model->finds().total == 1; }));
    int alerts = 0;
    model->presentDatabaseAlert = [&](bool damaged, const QString& message) {
        ++alerts;
        EXPECT_TRUE(damaged);
        EXPECT_TRUE(message.isEmpty());
        return true;
    };
    int quits = 0;
    model->terminate = [&] { ++quits; };
    QSignalSpy recoveries(model.get(), &AppModel::damagedDatabaseRecoveriesChanged);

    // Damage that leaves no moment readable: nothing to rebuild from, so the user is asked.
    damage("frames");
    const auto failure =
        std::make_exception_ptr(ostrel::SQLiteError(267, "database disk image is malformed"));
    model->hub().reportIfDamaged(failure);
    ASSERT_TRUE(eventually([&] { return model->handlingDamage(); }));
    model->hub().reportIfDamaged(failure);
    ASSERT_TRUE(eventually([&] { return model->damagedDatabaseRecoveries() == 1; }));
    drain();
    EXPECT_EQ(alerts, 1) << "two reports, one alert";
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(recoveries.count(), 1);
    EXPECT_FALSE(model->handlingDamage());
    EXPECT_EQ(quarantined().size(), 1u) << "the damaged file is set aside";
    EXPECT_EQ(frameCount(), 0);
    EXPECT_EQ(meta("mcp_enabled"), "0");
    EXPECT_TRUE(eventually([&] {
        return model->hub().sync([&](ostrel::MemoryStore& store) {
            return ostrel::FindCounter::load(store, clock.now()).total;
        }) == 1;
    }));
    EXPECT_FALSE(model->tracker().suspended);

    // The damage mark was cleared: a later damage is handled again.
    clock.advance(1);
    damage("frames");
    model->hub().reportIfDamaged(failure);
    ASSERT_TRUE(eventually([&] { return model->damagedDatabaseRecoveries() == 2; }));
    EXPECT_EQ(alerts, 2);
}

TEST_F(AppModelDeletionTest, QuittingFromTheDamageAlertLeavesTheDatabaseAsItWas) {
    launch();
    // The start writes the clocks' reading from retention's own queue: done before the file is read.
    ASSERT_TRUE(eventually([&] { return meta("clock_reading").has_value(); }));
    storeMoments({clock.now()});
    model->presentDatabaseAlert = [](bool, const QString&) { return false; };
    int quits = 0;
    model->terminate = [&] { ++quits; };
    damage("frames");
    const auto contents = [&] {
        std::ifstream file(model->hub().databaseFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string damaged = contents();
    model->hub().reportIfDamaged(std::make_exception_ptr(ostrel::SQLiteError(26, "file is not a database")));
    ASSERT_TRUE(eventually([&] { return quits == 1; }));
    EXPECT_TRUE(quarantined().empty());
    EXPECT_FALSE(fs::exists(dataFolder.path() / "ostrel-rebuilding.sqlite"))
        << "the failed rebuild's file goes";
    EXPECT_EQ(contents(), damaged);
    EXPECT_EQ(model->damagedDatabaseRecoveries(), 0);
}

TEST_F(AppModelDeletionTest, AFailedReplacementIsLoggedAndEndsTheApplication) {
    launch();
    model->presentDatabaseAlert = [](bool, const QString&) { return true; };
    int quits = 0;
    model->terminate = [&] { ++quits; };
    testsupport::LogCapture log;
    // A quarantined copy of this very second is in the way: it is never overwritten.
    const QString stamp = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(clock.now()))
                              .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const fs::path earlier = dataFolder.path() / ("ostrel-damaged-" + stamp.toStdString() + ".sqlite");
    std::ofstream(earlier) << "an earlier copy";
    model->hub().reportIfDamaged(std::make_exception_ptr(ostrel::SQLiteError(11, "malformed")));
    ASSERT_TRUE(eventually([&] { return quits == 1; }));
    EXPECT_TRUE(log.count("Damaged database could not be replaced") > 0)
        << log.lines().join("\n").toStdString();
    std::ifstream kept(earlier);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier copy");
}

// Damage the moments and their text still read past, in an index of the text or of the rows, found
// by a search or by the check at idle: the memory is rebuilt without a question, and the user told.
TEST_F(AppModelDeletionTest, DamageOutsideTheRowsIsRebuiltWithoutAskingAndTheUserIsTold) {
    launch();
    const std::vector<std::int64_t> ids = model->hub().sync([&](ostrel::MemoryStore& store) {
        return std::vector{
            store.insertFrame(testsupport::Moment(clock.now() - 60).title("Harbour").lines({"tides"})),
            store.insertFrame(testsupport::Moment(clock.now() - 30).lines({"ferry tides"}))};
    });
    int alerts = 0;
    model->presentDatabaseAlert = [&](bool, const QString&) {
        ++alerts;
        return false;
    };
    int notices = 0;
    model->tellDatabaseRebuilt = [&](const ostrel::RebuildLosses&) { return ++notices > 0; };
    const auto search = [&] {
        return model->hub().readAsync([now = clock.now()](ostrel::MemoryStore& store) {
            std::vector<std::int64_t> found;
            for (const ostrel::SearchHit& hit :
                 store.search(ostrel::SearchQuery("tides", std::nullopt, std::nullopt, {}, 10,
                                                  ostrel::SearchQuery::Sort::newest),
                              now)) {
                found.push_back(hit.frame.id);
            }
            return found;
        });
    };

    // One damaged page of the full-text index, met by a search.
    damage("frame_fts_data");
    QFuture<std::vector<std::int64_t>> failed = search();
    ASSERT_THROW(failed.waitForFinished(), ostrel::SQLiteError);
    ASSERT_TRUE(eventually([&] { return notices == 1 && !model->handlingDamage(); }));
    EXPECT_EQ(quarantined().size(), 1u) << "the damaged file stays in the data folder";
    QFuture<std::vector<std::int64_t>> again = search();
    EXPECT_EQ(again.result(), (std::vector{ids[1], ids[0]})) << "the new index finds them";
    EXPECT_EQ(frameCount(), 2);
    EXPECT_EQ(meta("mcp_enabled"), "0");

    // A damaged index of the moments that no read goes through, found by the check once the user
    // leaves keyboard and pointer alone.
    damage("idx_segments_end");
    clock.advance(1);
    userIdle.seconds = 5;
    delays.advance(AppModel::databaseCheckRetry);
    drain();
    EXPECT_EQ(notices, 1) << "no check while the user works";
    userIdle.seconds = AppModel::databaseCheckIdle;
    delays.advance(AppModel::databaseCheckRetry);
    ASSERT_TRUE(eventually([&] { return notices == 2 && !model->handlingDamage(); }));
    EXPECT_EQ(quarantined().size(), 2u);
    EXPECT_EQ(frameCount(), 2);
    EXPECT_EQ(alerts, 0) << "nothing was asked";
    EXPECT_EQ(model->damagedDatabaseRecoveries(), 0) << "no new memory was started";
    EXPECT_TRUE(model->hub().readSync([](ostrel::MemoryStore& store) {
        return store.db().scalarText("PRAGMA quick_check") == std::optional<std::string>("ok");
    }));
}

// The last page of the segments table damaged, every segment file still there: the rebuild makes the
// rows again from the files and the moments that name them, nothing is lost, and the clean-up that
// follows takes none of the files for a leftover.
TEST_F(AppModelDeletionTest, ADamagedPageOfTheSegmentsIsMadeAgainFromTheFilesAndNoPictureIsLost) {
    launch();
    constexpr int segmentCount = 300;
    const ostrel::Time first = clock.now() - 3 * 3600;
    std::vector<fs::path> files;
    model->hub().sync([&](ostrel::MemoryStore& store) {
        store.db().transaction([&] {
            for (int number = 0; number < segmentCount; ++number) {
                const ostrel::Time start = first + number * 20;
                const std::string path = SegmentManager::storedPath(1, start);
                const fs::path file = model->hub().frameFile(path);
                fs::create_directories(file.parent_path());
                std::ofstream(file) << platform::FakeVideoFiles::header
                                    << "\nframe 0 1920x1080\nframe 1 1920x1080\nend\n";
                files.push_back(file);
                const std::int64_t segment = store.openSegment(path, 1, start, 1920, 1080);
                store.closeSegment(segment, start + 1, 2, 64);
                for (int index = 0; index < 2; ++index) {
                    store.insertFrame(
                        testsupport::Moment(start + index).inSegment(segment, index).lines({"x"}));
                }
            }
        });
        store.checkpoint();
    });
    for (const fs::path& file : files) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    const std::int64_t onPage = testsupport::damageLastLeafPage(model->hub().databaseFile(), "segments");
    ASSERT_GT(onPage, 0);
    std::optional<ostrel::RebuildLosses> told;
    model->tellDatabaseRebuilt = [&](const ostrel::RebuildLosses& losses) {
        told = losses;
        return true;
    };

    model->hub().reportIfDamaged(std::make_exception_ptr(ostrel::SQLiteError(11, "malformed")));
    ASSERT_TRUE(eventually([&] { return told && !model->handlingDamage(); }));
    EXPECT_EQ(told->remadeSegments, onPage);
    EXPECT_TRUE(told->nothingLost());
    EXPECT_EQ(DatabaseAlert::rebuiltTexts(*told), DatabaseAlert::rebuiltTexts({})) << "nothing was lost";
    model->runMaintenance();
    ASSERT_TRUE(eventually([&] { return !model->maintenanceRunning(); }));

    for (const fs::path& file : files) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    model->hub().readSync([&](ostrel::MemoryStore& store) {
        EXPECT_EQ(store.db().scalarInt("SELECT count(*) FROM segments WHERE closed = 1 AND frame_count = 2"),
                  segmentCount)
            << "the rows made again took their frames from the files";
        EXPECT_EQ(store.db().scalarInt("SELECT count(*) FROM frames WHERE image_state = 1 AND segment_id IN "
                                       "(SELECT id FROM segments)"),
                  2 * segmentCount);
    });
}

// A damage found on a disk with too little room for the repair: the user is told of the space and
// offered to try again, and no readable moment is set aside meanwhile.
TEST_F(AppModelDeletionTest, ARebuildThatLacksSpaceSaysSoAndIsTriedAgainOnceSpaceIsFreed) {
    fs::create_directories(dataFolder.path());
    if (::mount("tmpfs", dataFolder.path().c_str(), "tmpfs", 0, "size=2m,mode=0700") != 0) {
        GTEST_SKIP() << "a small file system cannot be mounted here (" << std::strerror(errno) << ")";
    }
    struct Unmount {
        fs::path folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{dataFolder.path()};
    launch();
    const ostrel::Time now = clock.now();
    storeMoments({now - 120, now - 60, now});
    model->hub().sync([](ostrel::MemoryStore& store) { store.checkpoint(); });
    // Fill what is left of the disk.
    const fs::path filler = dataFolder.path() / "filler";
    {
        const int out = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        const std::string block(4096, 'f');
        while (::write(out, block.data(), block.size()) > 0) {
        }
        ::close(out);
    }
    std::vector<QString> asked;
    model->presentDatabaseAlert = [&](bool damaged, const QString& message) {
        asked.push_back(damaged ? QStringLiteral("damaged") : message);
        fs::remove(filler); // the user frees some space
        return true;        // "Try Again"
    };
    int notices = 0;
    model->tellDatabaseRebuilt = [&](const ostrel::RebuildLosses& lost) {
        EXPECT_EQ(lost, ostrel::RebuildLosses());
        ++notices;
        return true;
    };
    model->hub().reportIfDamaged(std::make_exception_ptr(ostrel::SQLiteError(11, "malformed")));
    ASSERT_TRUE(eventually([&] { return notices == 1 && !model->handlingDamage(); }));
    EXPECT_EQ(asked, std::vector<QString>{DatabaseAlert::noSpaceToRebuildText()});
    EXPECT_EQ(frameCount(), 3);
    EXPECT_EQ(model->damagedDatabaseRecoveries(), 0);
}

// Killed after the rebuild or while its notice was open: the next start tells what was lost, and once
// the user has seen it, no later start tells it again.
TEST_F(AppModelDeletionTest, ARebuildsNoticeIsToldAtTheNextStartUntilTheUserHasSeenIt) {
    launch();
    std::vector<ostrel::Time> times;
    for (int i = 0; i < 400; ++i) {
        times.push_back(clock.now() - 400 + i);
    }
    storeMoments(times);
    model->hub().sync([](ostrel::MemoryStore& store) { store.checkpoint(); });
    const std::int64_t onPage = testsupport::damageLastLeafPage(model->hub().databaseFile(), "frames");
    ASSERT_GT(onPage, 0);
    // This run has nobody to tell it to: it ends before the notice is seen.
    model->hub().reportIfDamaged(std::make_exception_ptr(ostrel::SQLiteError(11, "malformed")));
    ASSERT_TRUE(eventually([&] { return quarantined().size() == 1 && !model->handlingDamage(); }));

    std::vector<ostrel::RebuildLosses> told;
    bool read = false;
    const auto start = [&] {
        stop();
        create();
        model->tellDatabaseRebuilt = [&](const ostrel::RebuildLosses& losses) {
            told.push_back(losses);
            return read;
        };
        model->start();
        drain();
    };
    // Quit while the notice was open: it is told again.
    start();
    ASSERT_TRUE(eventually([&] { return told.size() == 1; }));
    EXPECT_EQ(told[0].moments, onPage);
    read = true;
    start();
    ASSERT_TRUE(eventually([&] { return told.size() == 2; }));
    EXPECT_EQ(told[1], told[0]);
    ASSERT_TRUE(eventually([&] {
        return !model->hub().readSync([](ostrel::MemoryStore& store) { return store.unseenRebuildNotice(); });
    })) << "seen, the notice is no longer due";

    start();
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(AppModelDeletionTest, MaintenanceRunsOnePassAtATime) {
    launch();
    QSignalSpy running(model.get(), &AppModel::maintenanceRunningChanged);
    model->runMaintenance();
    EXPECT_TRUE(model->maintenanceRunning());
    model->runMaintenance();
    ASSERT_TRUE(eventually([&] { return !model->maintenanceRunning(); }));
    EXPECT_EQ(running.count(), 2) << "the second request found one running and did nothing";
}

} // namespace
} // namespace vesperline::testing
