// The application's own files as a user's disk may hold them: a FIFO that no program ever writes, or
// a 4 GB sparse file, in place of the settings or of the login autostart entry. The app starts and
// shows its window, Settings opens at the General pane (which reads the autostart entry for its
// switch), SIGTERM ends it, and the user's file is left as it was: a settings file the app cannot
// read is set aside whole under the name the README gives, and the autostart entry stays in place.
#include "ApplicationFixture.h"

#include "Runtime/AppIdentity.h"

#include <QDir>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace vesperline::desktoptest {
namespace {

enum class Shape { fifo, sparse };
enum class Place { settings, autostartEntry };

struct OddFile {
    const char* name;
    Place place;
    Shape shape;
};

void PrintTo(const OddFile& file, std::ostream* out) {
    *out << file.name;
}

// What tells one file from another, and whether it changed: its inode, type, size and last change. The
// permissions may only narrow: a file set aside is made the owner's alone.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t type = 0;
    off_t size = 0;
    timespec modified{};

    static Identity of(const std::filesystem::path& file) {
        struct stat info {};
        EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
        return {info.st_dev, info.st_ino, info.st_mode & S_IFMT, info.st_size, info.st_mtim};
    }
    bool operator==(const Identity& other) const {
        return device == other.device && inode == other.inode && type == other.type && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

class ApplicationOwnFilesTest : public ApplicationFixture, public ::testing::WithParamInterface<OddFile> {
  protected:
    std::filesystem::path autostartEntry() const {
        return config() / "autostart" / (std::string(appID) + ".desktop");
    }
    std::filesystem::path placeOf(Place place) const {
        return place == Place::settings ? settingsFile() : autostartEntry();
    }
    static void make(const std::filesystem::path& file, Shape shape) {
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::remove(file);
        if (shape == Shape::fifo) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
        } else {
            // Holes only: no disk is used, and a reader that takes it whole wants 4 GB of memory.
            std::ofstream(file).close();
            std::filesystem::resize_file(file, std::uintmax_t(4) << 30);
        }
    }
    // The settings files the app set aside, by name.
    QStringList setAside() const {
        return QDir(QString::fromStdString(settingsFile().parent_path().string()))
            .entryList({"settings-damaged-*.json"}, QDir::Files | QDir::System);
    }
};

TEST_P(ApplicationOwnFilesTest, StartsOpensSettingsEndsOnSigtermAndLeavesTheFileAsItWas) {
    REQUIRE_DESKTOP_SESSION();
    const OddFile odd = GetParam();
    const std::filesystem::path file = placeOf(odd.place);
    make(file, odd.shape);
    const Identity before = Identity::of(file);

    QProcess app;
    start(app, false);
    // Settings it cannot read are set aside and the defaults apply: the first-run tour shows.
    const QString window =
        windowOf(app, odd.place == Place::settings ? "^Welcome to Vesperline$" : " — Vesperline$");
    ASSERT_FALSE(window.isEmpty()) << "its window shows";

    // Settings open at the General pane, whose switch is read from the autostart entry as the window
    // is made.
    runTool("xdotool", {"windowactivate", "--sync", window});
    runTool("xdotool", {"key", "--clearmodifiers", "ctrl+comma"});
    EXPECT_FALSE(windowOf(app, "^Vesperline Settings$").isEmpty()) << "Settings open";

    terminate(app);
    ASSERT_TRUE(app.waitForFinished(30000)) << "SIGTERM ends it";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    if (odd.place == Place::settings) {
        const QStringList aside = setAside();
        ASSERT_EQ(aside.size(), 1) << "set aside once";
        EXPECT_TRUE(Identity::of(settingsFile().parent_path() / aside.front().toStdString()) == before)
            << "the very file, untouched";
    } else {
        EXPECT_TRUE(Identity::of(file) == before) << "the entry is where it was, untouched";
        EXPECT_TRUE(setAside().isEmpty()) << "the settings were read as they are";
    }
}

INSTANTIATE_TEST_SUITE_P(
    OddFiles, ApplicationOwnFilesTest,
    ::testing::Values(OddFile{"SettingsAsAFifo", Place::settings, Shape::fifo},
                      OddFile{"SettingsAsA4GBSparseFile", Place::settings, Shape::sparse},
                      OddFile{"AutostartEntryAsAFifo", Place::autostartEntry, Shape::fifo},
                      OddFile{"AutostartEntryAsA4GBSparseFile", Place::autostartEntry, Shape::sparse}),
    [](const ::testing::TestParamInfo<OddFile>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesperline::desktoptest
