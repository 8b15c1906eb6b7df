/*
 * Tests the JSON-file settings store. Values must keep their exact types across a reopen, whether
 * set directly or through AppSettings. Damaged or hostile files must be set aside under
 * settings-damaged-*.json names and replaced by a small file at the next save. Values the reader
 * would refuse must not be kept, files and folders must be owner-only, and unknown keys must be
 * written back unchanged. A failed save must throw SettingsStoreError while the value stays in
 * memory. Each test writes through one store, then opens a new store on the same path to see what
 * reached disk.
 */
#include "Platform/Linux/FileSettingsStore.h"

#include "Model/AppSettings.h"
#include "Support/FileMode.h"
#include "Support/TemporaryDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace vesperline::platform {
namespace {

class FileSettingsStoreTest : public testing::Test {
  protected:
    // Declared before `path` so it is constructed first; `path`'s initializer calls
    // `folder.path()`.
    testsupport::TemporaryDirectory folder;
    QString path = QString::fromStdString((folder.path() / "Vesperline" / "settings.json").string());

    void writeFile(const QByteArray& bytes) {
        // Makes the folder because tests write raw bytes before any store exists to create it.
        QDir().mkpath(QString::fromStdString((folder.path() / "Vesperline").string()));
        QFile file(path);
        // ASSERT_TRUE in a void helper returns only from this helper, not from the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray contents(const QString& path) {
        QFile file(path);
        // An unopenable file, including an empty set-aside path, reads as empty bytes, so
        // comparisons fail instead of crashing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList setAsideFiles() const {
        // Counts set-aside copies by name pattern, so each damage must leave a file of its own.
        return QDir(QString::fromStdString((folder.path() / "Vesperline").string()))
            .entryList({"settings-damaged-*.json"}, QDir::Files, QDir::Name);
    }
};

TEST_F(FileSettingsStoreTest, ValuesKeepTheirTypesAcrossReopen) {
    // Types that print alike must stay apart: qlonglong(30), QString("30") and QByteArray("30");
    // 7.0 must stay a double. The byte array gets an explicit length of 16 because it starts with
    // a NUL byte, which would otherwise end it at once.
    const std::vector<std::pair<QString, QVariant>> values{
        {"flag", true},
        {"integer", qlonglong(30)},
        {"negative", qlonglong(-4)},
        {"whole double", 7.0},
        {"double", 1.7e9 + 0.25},
        {"digits", QString("30")},
        {"text", QString("quality é")},
        {"data", QByteArray("\x00\xff{\"keyCode\":49}", 16)},
        {"data looking like text", QByteArray("30")},
        {"list", QVariantList{QString("a"), qlonglong(5), false, QByteArray("x")}},
        {"empty list", QVariantList{}},
    };
    {
        FileSettingsStore store(path);
        for (const auto& [key, value] : values) {
            store.setValue(key, value);
        }
        store.setValue("gone", true);
        // A removed key must not come back after the reopen.
        store.remove("gone");
    }
    const FileSettingsStore reopened(path);
    // An empty set-aside path means the file was read as sound.
    EXPECT_TRUE(reopened.setAsidePath().isEmpty());
    EXPECT_FALSE(reopened.value("gone").isValid());
    for (const auto& [key, value] : values) {
        const QVariant read = reopened.value(key);
        // The type is checked on its own, because QVariant equality can compare numbers of
        // different types as equal.
        EXPECT_EQ(read.typeId(), value.typeId()) << key.toStdString() << ": " << read.typeName();
        EXPECT_EQ(read, value) << key.toStdString();
    }
    // Element types inside a list must survive too, not just top-level values.
    EXPECT_EQ(reopened.value("list").toList()[1].typeId(), QMetaType::LongLong);
}

TEST_F(FileSettingsStoreTest, SettingsSurviveReopenWithTheirTypes) {
    {
        AppSettings settings(std::make_shared<FileSettingsStore>(path));
        settings.setCaptureMode(ostrel::CaptureMode::quality);
        settings.setExcludedApps({"org.example.App"});
        settings.setFullImageDays(30);
        settings.setHotKey({.keyCode = 40, .carbonModifiers = 4096});
        settings.setProjectRules(
            {{*ostrel::UUID::parse("6f1c2a8e-0b7d-4c3a-9e51-2d4f6a8b0c1e"), "Work", {"vesper"}}});
        settings.setPausedUntil(1.7e9 + 0.5);
        settings.setSkipPrivateWindows(false);
    }
    const AppSettings reopened(std::make_shared<FileSettingsStore>(path));
    EXPECT_EQ(reopened.captureMode(), ostrel::CaptureMode::quality);
    EXPECT_EQ(reopened.excludedApps(), std::vector<std::string>{"org.example.App"});
    EXPECT_EQ(reopened.fullImageDays(), 30);
    EXPECT_EQ(reopened.hotKey(), (HotKeyCombo{.keyCode = 40, .carbonModifiers = 4096}));
    ASSERT_EQ(reopened.projectRules().size(), 1u);
    // The UUID reads back in upper case, whatever case it was parsed from.
    EXPECT_EQ(reopened.projectRules()[0].id.string(), "6F1C2A8E-0B7D-4C3A-9E51-2D4F6A8B0C1E");
    // Exact equality: the double must be written without losing its fraction.
    EXPECT_EQ(reopened.pausedUntil(), 1.7e9 + 0.5);
    EXPECT_FALSE(reopened.skipPrivateWindows());
}

TEST_F(FileSettingsStoreTest, DamagedFileIsSetAsideNeverOverwritten) {
    // A JSON object cut off mid-key.
    const QByteArray firstDamage = R"({"captureMode": "quality", "fullImage)";
    writeFile(firstDamage);
    FileSettingsStore first(path);
    // Nothing from a damaged file is exposed, not even the complete first pair.
    EXPECT_FALSE(first.value("captureMode").isValid());
    EXPECT_EQ(contents(first.setAsidePath()), firstDamage);
    // The damaged file is moved, not copied: the settings path no longer exists.
    EXPECT_FALSE(QFile::exists(path));
    first.setValue("captureMode", QString("saver"));
    // A fresh store reads the saved value, so the save went to the settings path and not to the
    // set-aside copy.
    EXPECT_EQ(FileSettingsStore(path).value("captureMode"), QString("saver"));

    // A second damage, most likely within the same second, gets a name of its own.
    writeFile("[\"not an object\"]");
    const FileSettingsStore second(path);
    // Two damages within one second must still get distinct names, or the second would overwrite
    // the first.
    EXPECT_NE(second.setAsidePath(), first.setAsidePath());
    EXPECT_EQ(contents(second.setAsidePath()), "[\"not an object\"]");
    EXPECT_EQ(contents(first.setAsidePath()), firstDamage);
    EXPECT_EQ(setAsideFiles().size(), 2);

    // Settings read over a damaged file are the defaults.
    writeFile("\x01\x02");
    // Two control bytes are not JSON, so AppSettings falls back to its default mode, balanced.
    EXPECT_EQ(AppSettings(std::make_shared<FileSettingsStore>(path)).captureMode(),
              ostrel::CaptureMode::balanced);
}

// Settings in a FIFO (which no writer ever opens) or a 4 GB sparse file: the store opens at once with
// the defaults and sets the thing aside, and the next setting is saved in a proper file.
TEST_F(FileSettingsStoreTest, AFifoOrAHugeFileInPlaceOfTheSettingsNeitherHoldsNorFillsTheApp) {
    for (const char* kind : {"fifo", "sparse"}) {
        SCOPED_TRACE(kind);
        QDir().mkpath(QString::fromStdString((folder.path() / "Vesperline").string()));
        if (std::string(kind) == "fifo") {
            // Opening a FIFO for reading blocks until a writer opens it; the store must not wait
            // for one.
            ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        } else {
            writeFile(R"({"captureMode": "quality"})");
            // 4 << 30 is 4,294,967,296 bytes, far over the size bound yet sparse, so it costs no
            // disk.
            std::filesystem::resize_file(path.toStdString(), std::uintmax_t(4) << 30);
        }
        FileSettingsStore store(path);
        EXPECT_FALSE(store.value("captureMode").isValid());
        EXPECT_FALSE(store.setAsidePath().isEmpty());
        store.setValue("captureMode", QString("saver"));
        // A regular file has replaced the FIFO or the huge file.
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(FileSettingsStore(path).value("captureMode"), QString("saver"));
        // Removes both files so the next kind's mkfifo finds the path free.
        QFile::remove(path);
        QFile::remove(store.setAsidePath());
    }
}

// `levels` arrays and objects inside each other, the document counting as the first.
std::string nestedDocument(int levels) {
    const int inner = levels - 1;
    // nestedDocument(17) gives the outer object plus 16 arrays, 17 levels, one over the allowed
    // 16.
    return "{\"deep\": " + std::string(std::size_t(inner), '[') + std::string(std::size_t(inner), ']') + "}";
}

TEST_F(FileSettingsStoreTest, DocumentsTheAppNeverWritesAreSetAsideAndHeal) {
    struct Case {
        const char* name;
        std::string document;
    };
    const std::vector<Case> damaged{
        {"one level too deep", nestedDocument(17)},
        {"60,000 levels deep", nestedDocument(60'000)},
        {"objects one level too deep",
         [] {
             // Wraps 1 in 17 objects, so with no arrays the depth is still 17.
             std::string document = "1";
             for (int level = 0; level < 17; ++level) {
                 document = "{\"excludedSites\": " + document + "}";
             }
             return document;
         }()},
        {"larger than 4 MB", "{\"excludedSites\": [\"" + std::string(4 * 1024 * 1024, 'x') + "\"]}"},
        {"larger than 4 MB once indented",
         [] {
             // With 1,000,001 numbers this is only about 2 MB as written; going by the case name,
             // it is refused for its size once indented.
             std::string document = "{\"excludedSites\":[1";
             for (int i = 0; i < 1'000'000; ++i) {
                 document += ",1";
             }
             return document + "]}";
         }()},
    };
    for (const Case& hostile : damaged) {
        SCOPED_TRACE(hostile.name);
        writeFile(QByteArray::fromStdString(hostile.document));
        {
            FileSettingsStore store(path);
            EXPECT_FALSE(store.value("excludedSites").isValid());
            // The set-aside copy is byte for byte what was there.
            EXPECT_EQ(contents(store.setAsidePath()).toStdString(), hostile.document);
            // The first save at quit writes a small, sound file again.
            store.setValue("windowGeometry", QByteArray("geometry"));
        }
        const FileSettingsStore reopened(path);
        EXPECT_TRUE(reopened.setAsidePath().isEmpty());
        EXPECT_EQ(reopened.value("windowGeometry"), QByteArray("geometry"));
        // The rewritten file holds only the new key, none of the hostile content.
        EXPECT_LT(contents(path).size(), 100);
    }
    // One set-aside file per case.
    EXPECT_EQ(setAsideFiles().size(), qsizetype(damaged.size()));

    // As deep as allowed, and just under the size bound, is still read.
    for (const std::string& document :
         {nestedDocument(16), "{\"excludedSites\": [\"" + std::string(4 * 1024 * 1024 - 100, 'x') + "\"]}"}) {
        writeFile(QByteArray::fromStdString(document));
        const FileSettingsStore store(path);
        EXPECT_TRUE(store.setAsidePath().isEmpty());
        // Each document fills one of the two keys, so either suffices.
        EXPECT_TRUE(store.value("deep").isValid() || store.value("excludedSites").isValid());
    }
}

TEST_F(FileSettingsStoreTest, ValuesTheReaderWouldRefuseAreNotKept) {
    FileSettingsStore store(path);
    store.setValue("captureMode", QString("saver"));
    QVariant nested = QVariantList{QString("a")};
    for (int level = 0; level < 15; ++level) {
        // One list plus 15 wrappings is 16 lists; inside the document object that makes 17 levels,
        // one too many.
        nested = QVariantList{nested};
    }
    for (const auto& [key, value] : std::vector<std::pair<QString, QVariant>>{
             {"huge", QString(4 * 1024 * 1024, 'x')},
             {"nested", nested},
             {"captureMode", QByteArray(4 * 1024 * 1024, 'x')},
         }) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_THROW(store.setValue(key, value), SettingsStoreError);
    }
    EXPECT_FALSE(store.value("huge").isValid());
    EXPECT_FALSE(store.value("nested").isValid());
    EXPECT_EQ(store.value("captureMode"), QString("saver"));
    // Everything else is still saved.
    store.setValue("mcpEnabled", true);
    const FileSettingsStore reopened(path);
    EXPECT_TRUE(reopened.setAsidePath().isEmpty());
    EXPECT_EQ(reopened.value("captureMode"), QString("saver"));
    EXPECT_EQ(reopened.value("mcpEnabled"), true);
}

TEST_F(FileSettingsStoreTest, TheSettingsAreTheOwnersOnly) {
    const std::filesystem::path settingsFolder = folder.path() / "Vesperline";
    FileSettingsStore(path).setValue("a", 1);
    // 0700 for the folder the store made.
    EXPECT_EQ(testsupport::fileMode(settingsFolder), 0700) << "the folder it made";
    EXPECT_EQ(testsupport::fileMode(path.toStdString()), 0600);
    // A file an earlier version left readable by everyone is narrowed at the next save.
    std::filesystem::permissions(path.toStdString(), std::filesystem::perms(0644));
    FileSettingsStore(path).setValue("a", 2);
    EXPECT_EQ(testsupport::fileMode(path.toStdString()), 0600);
    EXPECT_EQ(FileSettingsStore(path).value("a"), QVariant(qlonglong(2)));

    // So is a folder left open to others, and a damaged file set aside keeps nothing of its mode.
    std::filesystem::permissions(settingsFolder, std::filesystem::perms(0755));
    writeFile("{\"a\": ");
    std::filesystem::permissions(path.toStdString(), std::filesystem::perms(0644));
    FileSettingsStore damaged(path);
    // The set-aside copy is 0600 even though the damaged file was 0644.
    EXPECT_EQ(testsupport::fileMode(damaged.setAsidePath().toStdString()), 0600);
    damaged.setValue("a", 3);
    // The folder opened to 0755 is narrowed to 0700 by the save.
    EXPECT_EQ(testsupport::fileMode(settingsFolder), 0700);
}

TEST_F(FileSettingsStoreTest, UnknownValuesAreWrittenBackUnchanged) {
    const auto original =
        nlohmann::json::parse(R"({"onboardingStep": 2, "later": {"a": [1, null, {"data": 5}]},
        "nothing": null, "huge": 18446744073709551615, "data": {"data": "not base64!"}})");
    writeFile(QByteArray::fromStdString(original.dump()));
    FileSettingsStore store(path);
    EXPECT_EQ(store.value("onboardingStep").typeId(), QMetaType::LongLong);
    EXPECT_EQ(store.value("later").typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(store.value("nothing").typeId(), QMetaType::Nullptr);
    EXPECT_EQ(store.value("huge").typeId(), QMetaType::ULongLong);
    EXPECT_EQ(store.value("data").typeId(), QMetaType::QVariantMap);

    store.setValue("captureMode", QString("saver"));
    auto expected = original;
    expected["captureMode"] = "saver";
    // Compared as parsed JSON, so key order and spacing in the file do not matter.
    EXPECT_EQ(nlohmann::json::parse(contents(path).toStdString()), expected);
}

TEST_F(FileSettingsStoreTest, FailedSaveIsReportedAndKeptForThisRun) {
    // A file where the folder should be: nothing can be saved.
    QFile blocker(QString::fromStdString((folder.path() / "Vesperline").string()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileSettingsStore store(path);
    EXPECT_THROW(store.setValue("mcpEnabled", true), SettingsStoreError);
    // The failed save still keeps the value in memory for this run.
    EXPECT_EQ(store.value("mcpEnabled"), true);
    // NaN has no JSON form, so saving it throws.
    EXPECT_THROW(store.setValue("bad", std::numeric_limits<double>::quiet_NaN()), SettingsStoreError);

    // A damaged file that cannot be moved aside is left as it is.
    FileSettingsStore stuck("/proc/version");
    EXPECT_TRUE(stuck.setAsidePath().isEmpty());
    EXPECT_THROW(stuck.setValue("mcpEnabled", true), SettingsStoreError);
    // The unmovable damaged file is left with its content.
    EXPECT_FALSE(contents("/proc/version").isEmpty());
}

} // namespace
} // namespace vesperline::platform
