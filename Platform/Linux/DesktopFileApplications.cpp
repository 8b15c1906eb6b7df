/*
 * Builds a catalog of installed applications from the desktop files under the given data folders,
 * indexed by exact id, window class, folded id, last id part and program. The first lookup reads
 * it under the mutex and queues `follow`, which watches every folder read plus, for each missing
 * "applications" folder, the nearest existing folder above it. A change in a read folder restarts
 * the single-shot settle timer; `readAgain` then runs `read` on a worker thread, and `adopt` swaps
 * the new catalog in under the mutex, watches again, starts another read if changes arrived
 * meanwhile, and emits `changed` only when the applications differ.
 */
#include "Platform/Linux/DesktopFileApplications.h"

#include "Platform/Linux/DesktopEntry.h"

#include <QFileSystemWatcher>
#include <QString>
#include <QtConcurrent>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

namespace vesperline::platform {

namespace {

// ASCII-only and independent of locale: "Org.KDE.Foo" becomes "org.kde.foo", and bytes of UTF-8
// characters are left as they are.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// The fallback is used only when the variable is unset or empty; "/a::rel:/b" gives {/a, /b}, and
// a list with only relative entries gives no folders at all rather than the fallback.
std::vector<std::filesystem::path> splitFolders(const char* list,
                                                std::vector<std::filesystem::path> fallback) {
    if (!list || !*list) {
        return fallback;
    }
    std::vector<std::filesystem::path> folders;
    std::istringstream stream(list);
    for (std::string folder; std::getline(stream, folder, ':');) {
        // Relative entries are invalid and ignored.
        if (!folder.empty() && folder.front() == '/') {
            folders.emplace_back(folder);
        }
    }
    return folders;
}

} // namespace

DesktopFileApplications::DesktopFileApplications(std::vector<std::filesystem::path> dataFolders,
                                                 std::string locale, QObject* parent)
    : QObject(parent), dataFolders_(std::move(dataFolders)), locale_(std::move(locale)) {
    // Each change restarts the timer, so a read happens only once changes have stopped for 400 ms.
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &DesktopFileApplications::readAgain);
}

DesktopFileApplications::~DesktopFileApplications() = default;

std::vector<std::filesystem::path> DesktopFileApplications::standardDataFolders() {
    std::vector<std::filesystem::path> home;
    // Without HOME and XDG_DATA_HOME there is no user folder.
    if (const char* folder = std::getenv("HOME"); folder && *folder) {
        home.push_back(std::filesystem::path(folder) / ".local/share");
    }
    // The user's folder comes first, so its desktop files take precedence over the system's.
    std::vector<std::filesystem::path> folders = splitFolders(std::getenv("XDG_DATA_HOME"), home);
    for (auto& folder : splitFolders(std::getenv("XDG_DATA_DIRS"), {"/usr/local/share", "/usr/share"})) {
        folders.push_back(std::move(folder));
    }
    return folders;
}

// Folders are not compared, so a new subfolder, or files that are not applications, emit no
// `changed`.
bool DesktopFileApplications::Catalog::sameApplications(const Catalog& other) const {
    return byID == other.byID && listed == other.listed;
}

std::shared_ptr<const DesktopFileApplications::Catalog>
DesktopFileApplications::read(const std::vector<std::filesystem::path>& dataFolders,
                              const std::string& locale) {
    auto catalog = std::make_shared<Catalog>();
    // Holds every id met, hidden and non-application ones included, so an earlier folder's Hidden
    // file also hides later files with the same id.
    std::set<std::string> seen;
    for (const std::filesystem::path& dataFolder : dataFolders) {
        const std::filesystem::path folder = dataFolder / "applications";
        std::error_code error;
        // A missing folder is not read; `follow` waits for it through the nearest existing folder
        // above it.
        if (!std::filesystem::is_directory(folder, error)) {
            continue;
        }
        catalog->folders.push_back(folder);
        // An error ends the walk of this folder only; unreadable subfolders are skipped, and the
        // error-code increment never throws.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 folder, std::filesystem::directory_options::skip_permission_denied, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::filesystem::path& file = it->path();
            // Subfolders are recorded so that they are watched too.
            if (it->is_directory(error)) {
                catalog->folders.push_back(file);
                continue;
            }
            if (file.extension() != ".desktop" || !it->is_regular_file(error)) {
                continue;
            }
            // The desktop-file id: the path below the folder with '/' turned into '-'.
            std::string id = file.lexically_relative(folder).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            // The id is claimed before the file is read, so a later file with the same id is
            // ignored whatever it holds.
            if (!seen.insert(id).second) {
                continue;
            }
            DesktopEntry::Entry entry = DesktopEntry::read(file, locale);
            // Non-application and hidden entries keep their id claimed but enter no index.
            if (!entry.application || entry.hidden) {
                continue;
            }
            if (entry.windowClass) {
                // emplace keeps the first file with this class; a later one does not replace it.
                catalog->byWindowClass.emplace(lowercased(*entry.windowClass), id);
            }
            catalog->byFoldedID.emplace(lowercased(id), id);
            // Needs a dot with text after it. "org.kde.konqueror" indexes "konqueror"; a second id
            // ending in ".konqueror" resets the entry to empty, so the part then matches neither
            // id, and any further id leaves it empty.
            if (const std::size_t dot = id.rfind('.'); dot != std::string::npos && dot + 1 < id.size()) {
                const auto [known, added] = catalog->byLastIDPart.emplace(lowercased(id.substr(dot + 1)), id);
                if (!added) {
                    known->second.reset();
                }
            }
            if (entry.executable) {
                // Stored as written, not lower-cased, so an exact program name is needed to find
                // it.
                const auto [known, added] = catalog->byExecutable.emplace(*entry.executable, id);
                if (!added) {
                    known->second.reset();
                }
            }
            if (!entry.noDisplay) {
                catalog->listed.push_back(id);
            }
            catalog->byID[id] = {
                id, file, std::move(entry.icon), std::move(entry.name), entry.webBrowser, !entry.noDisplay};
        }
    }
    return catalog;
}

std::shared_ptr<const DesktopFileApplications::Catalog> DesktopFileApplications::catalog() {
    // The lock is held through the whole first read, so concurrent first lookups wait for one read
    // instead of each reading.
    std::lock_guard lock(mutex_);
    if (!catalog_) {
        catalog_ = read(dataFolders_, locale_);
        // What is installed from now on is heard of; the watch is set up where the object lives.
        QMetaObject::invokeMethod(
            this, [this] { follow(*catalog()); }, Qt::QueuedConnection);
    }
    return catalog_;
}

std::optional<InstalledApplication> DesktopFileApplications::application(const std::string& applicationID) {
    const std::shared_ptr<const Catalog> catalog = this->catalog();
    // An exact id match comes first and is case-sensitive.
    if (const auto found = catalog->byID.find(applicationID); found != catalog->byID.end()) {
        return found->second;
    }
    const std::string folded = lowercased(applicationID);
    // The lookup key is lower-cased for these two indexes; a window class wins over a folded id.
    for (const auto* index : {&catalog->byWindowClass, &catalog->byFoldedID}) {
        if (const auto found = index->find(folded); found != index->end()) {
            // Each index was filled in the same read as `byID`, so every id it holds has an entry
            // there.
            return catalog->byID.at(found->second);
        }
    }
    if (const auto found = catalog->byLastIDPart.find(folded);
        found != catalog->byLastIDPart.end() && found->second) {
        return catalog->byID.at(*found->second);
    }
    // Matched against the id exactly as given, not lower-cased.
    if (const auto found = catalog->byExecutable.find(applicationID);
        found != catalog->byExecutable.end() && found->second) {
        return catalog->byID.at(*found->second);
    }
    return std::nullopt;
}

std::vector<InstalledApplication> DesktopFileApplications::listedApplications() {
    const std::shared_ptr<const Catalog> catalog = this->catalog();
    std::vector<InstalledApplication> applications;
    for (const std::string& id : catalog->listed) {
        applications.push_back(catalog->byID.at(id));
    }
    // By name as a person reads a list (letter case aside), then by id.
    std::sort(applications.begin(), applications.end(), [](const auto& a, const auto& b) {
        const int byName =
            QString::compare(QString::fromStdString(a.name.value_or(a.id)),
                             QString::fromStdString(b.name.value_or(b.id)), Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return applications;
}

void DesktopFileApplications::watch(QObject* context, std::function<void()> handler) {
    // Qt runs the handler on the context's thread and drops the connection when the context is
    // destroyed.
    connect(this, &DesktopFileApplications::changed, context, std::move(handler));
}

std::vector<std::filesystem::path> DesktopFileApplications::watchedFolders() const {
    std::vector<std::filesystem::path> folders;
    if (watcher_) {
        for (const QString& folder : watcher_->directories()) {
            folders.emplace_back(folder.toStdString());
        }
    }
    // Sorted because the watcher does not list its folders in any set order.
    std::sort(folders.begin(), folders.end());
    return folders;
}

void DesktopFileApplications::follow(const Catalog& catalog) {
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
                &DesktopFileApplications::folderChanged);
    }
    std::set<QString> wanted;
    for (const std::filesystem::path& folder : catalog.folders) {
        wanted.insert(QString::fromStdString(folder.string()));
    }
    waitingFolders_.clear();
    // Finds a watch spot for each missing "applications" folder. Example: with ".local" present
    // but ".local/share" missing, "/home/u/.local" is watched.
    for (const std::filesystem::path& dataFolder : dataFolders_) {
        std::error_code error;
        std::filesystem::path folder = dataFolder / "applications";
        if (std::filesystem::is_directory(folder, error)) {
            continue;
        }
        // For an absolute path the climb stops at "/" at the latest, since "/" has no relative
        // path.
        while (folder.has_relative_path() && !std::filesystem::is_directory(folder, error)) {
            folder = folder.parent_path();
        }
        const QString waiting = QString::fromStdString(folder.string());
        // A folder that is already wanted because it was read is not counted as waiting, so a
        // change there starts a normal read.
        if (wanted.insert(waiting).second) {
            waitingFolders_.push_back(waiting);
        }
    }
    const QStringList watched = watcher_->directories();
    QStringList stale;
    // erase leaves in `wanted` only the folders not yet watched; watched folders it does not hold
    // are no longer needed.
    for (const QString& folder : watched) {
        if (!wanted.erase(folder)) {
            stale.push_back(folder);
        }
    }
    if (!stale.isEmpty()) {
        watcher_->removePaths(stale);
    }
    if (!wanted.empty()) {
        watcher_->addPaths(QStringList(wanted.begin(), wanted.end()));
    }
}

void DesktopFileApplications::folderChanged(const QString& folder) {
    // A change in a read folder only restarts the settle timer.
    if (std::find(waitingFolders_.begin(), waitingFolders_.end(), folder) == waitingFolders_.end()) {
        settle_.start();
        return;
    }
    // Something changed above a missing "applications" folder: read only once one appears; until
    // then wait on the nearest folder that exists now, and look again in case it appeared meanwhile.
    if (!missingFolderAppeared()) {
        follow(*catalog());
    }
    if (missingFolderAppeared()) {
        settle_.start();
    }
}

bool DesktopFileApplications::missingFolderAppeared() {
    const std::shared_ptr<const Catalog> current = catalog();
    const std::vector<std::filesystem::path>& read = current->folders;
    return std::any_of(dataFolders_.begin(), dataFolders_.end(),
                       [&read](const std::filesystem::path& dataFolder) {
                           std::error_code error;
                           const std::filesystem::path applications = dataFolder / "applications";
                           // Appeared means it exists now but is not among the folders the current
                           // catalog read.
                           return std::filesystem::is_directory(applications, error) &&
                                  std::find(read.begin(), read.end(), applications) == read.end();
                       });
}

void DesktopFileApplications::readAgain() {
    // Only one read runs at a time; a change during it is remembered and read after it.
    if (reading_) {
        readPending_ = true;
        return;
    }
    reading_ = true;
    // The folders and locale are copied into the lambda, and `read` is static, so the worker
    // thread touches no member. The continuation runs `adopt` on this object's thread.
    QtConcurrent::run([dataFolders = dataFolders_, locale = locale_] {
        return read(dataFolders, locale);
    }).then(this, [this](std::shared_ptr<const Catalog> catalog) { adopt(std::move(catalog)); });
}

void DesktopFileApplications::adopt(std::shared_ptr<const Catalog> catalog) {
    reading_ = false;
    std::shared_ptr<const Catalog> old;
    {
        std::lock_guard lock(mutex_);
        // Swapped under the mutex, so a lookup on another thread sees either the whole old catalog
        // or the whole new one.
        old = std::exchange(catalog_, catalog);
    }
    follow(*catalog);
    if (readPending_) {
        readPending_ = false;
        // The timer is restarted rather than reading at once, so the changes that came during the
        // read can settle first.
        settle_.start();
    }
    // With no earlier catalog, `changed` is always emitted.
    if (!old || !old->sameApplications(*catalog)) {
        emit changed();
    }
}

} // namespace vesperline::platform
