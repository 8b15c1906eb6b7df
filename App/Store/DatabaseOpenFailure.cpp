/*
 * Turns a failure to open the store into one sentence for the user. The two-argument describe
 * measures the free space on the disk of the nearest existing ancestor of the data folder and
 * hands it to the three-argument one. That one tries causes in a fixed order: lack of space, a
 * memory in a newer form, a data folder that could not be made, a problem with the database file
 * or its "-wal" and "-shm" companions, a problem with the data folder's permissions, and last the
 * error's own description. The first cause found is the one told, so an earlier check hides every
 * later one.
 */
#include "Store/DatabaseOpenFailure.h"

#include "Runtime/FailureDescription.h"
#include "Storage/NewerMemoryError.h"
#include "Storage/OstrelPaths.h"
#include "Storage/SQLiteError.h"
#include "Store/StoreHub.h"

#include <QCoreApplication>
#include <QLocale>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace fs = std::filesystem;

namespace vesperline::DatabaseOpenFailure {
namespace {

// Every message goes through Qt's translation under this one context, and Qt looks translations up
// by the English source text.
QString text(const char* source) {
    return QCoreApplication::translate("DatabaseOpenFailure", source);
}

QString quoted(const fs::path& path) {
    return QStringLiteral("“%1”").arg(QString::fromStdString(path.string()));
}

// The C library's message for an errno value, decoded from the locale's 8-bit encoding.
QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether this thread may use `path` for `mode` (R_OK, W_OK, ...), judged as the kernel judges its
// own file operations (effective ids and capabilities); the error when it may not.
std::optional<int> accessError(const fs::path& path, int mode) {
    // AT_EACCESS judges by the effective user and group ids rather than the real ones.
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) {
        return std::nullopt;
    }
    // errno is returned straight after the failing call, before anything else can overwrite it.
    return errno;
}

// What is wrong with one file of the database (the file or a companion), if anything. A missing
// file is not wrong: SQLite makes it, and the folder it goes in is looked at apart.
std::optional<QString> fileProblem(const fs::path& file) {
    // stat follows symbolic links, so a link to a folder counts as a folder and a link to nothing
    // reads as missing (ENOENT).
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        return text("Vesperline cannot reach the database file %1: %2.").arg(quoted(file), reason(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return text("%1 is a folder where Vesperline needs a file of its database. Move the folder "
                    "away, then try again.")
            .arg(quoted(file));
    }
    if (!S_ISREG(info.st_mode)) {
        return text("%1 is not a regular file, so Vesperline cannot keep its database there. Move it "
                    "away, then try again.")
            .arg(quoted(file));
    }
    // Read is checked before write, so a file the user can neither read nor write is told as
    // unreadable.
    if (const std::optional<int> error = accessError(file, R_OK)) {
        return text("Vesperline may not read its database file %1 (%2). Give your user permission to "
                    "read and write it, then try again.")
            .arg(quoted(file), reason(*error));
    }
    if (const std::optional<int> error = accessError(file, W_OK)) {
        // A read-only disk is told apart, since giving the user permission would not help there.
        if (*error == EROFS) {
            return text("The database file %1 is on a disk that can only be read. Vesperline needs to "
                        "write it.")
                .arg(quoted(file));
        }
        return text("Vesperline may not write its database file %1 (%2). Give your user permission to "
                    "read and write it, then try again.")
            .arg(quoted(file), reason(*error));
    }
    return std::nullopt;
}

std::optional<QString> folderProblem(const fs::path& folder) {
    // Execute is needed to reach or create entries inside the folder. All three are asked at once,
    // so the message names no single missing right; a folder that does not exist fails here as
    // well.
    if (const std::optional<int> error = accessError(folder, R_OK | W_OK | X_OK)) {
        return text("Vesperline may not use its data folder %1 (%2). Give your user permission to read "
                    "and write it, then try again.")
            .arg(quoted(folder), reason(*error));
    }
    return std::nullopt;
}

// Whether `error` is the disk's lack of space: said so, or an I/O error (SQLite tells a shared index
// that cannot grow as one) with less free than a start needs.
bool outOfSpace(const std::exception_ptr& error, std::optional<std::int64_t> freeBytes) {
    // The store's own verdict comes first. Otherwise only an SQLite I/O error counts, and only
    // when free space is known and below spaceToOpen: with 10 MB free it is lack of space, with 20
    // MB free or an unknown amount it is not.
    if (StoreHub::isOutOfSpace(error)) {
        return true;
    }
    try {
        // `error` must hold an exception; rethrowing is how its type is examined.
        std::rethrow_exception(error);
    } catch (const ostrel::SQLiteError& failure) {
        return failure.primaryCode() == SQLITE_IOERR && freeBytes && *freeBytes < spaceToOpen;
    } catch (...) {
        return false;
    }
}

} // namespace

QString describe(const fs::path& dataDirectory, const std::exception_ptr& error) {
    std::optional<std::int64_t> freeBytes;
    std::error_code spaceError;
    // The data folder may not exist: its disk is the nearest folder's that does.
    fs::path measured = dataDirectory;
    // Climbs until the path is empty, exists, or is the root, whose parent is itself. A missing
    // "/home/u/.local/share/app" whose parent exists is measured at "/home/u/.local/share".
    while (!measured.empty() && !fs::exists(measured, spaceError) && measured.has_parent_path() &&
           measured.parent_path() != measured) {
        measured = measured.parent_path();
    }
    const fs::space_info space = fs::space(measured, spaceError);
    // An available size of all ones is treated as unknown, as is any error, leaving freeBytes
    // empty.
    if (!spaceError && space.available != static_cast<std::uintmax_t>(-1)) {
        freeBytes = static_cast<std::int64_t>(space.available);
    }
    return describe(dataDirectory, error, freeBytes);
}

QString describe(const fs::path& dataDirectory, const std::exception_ptr& error,
                 std::optional<std::int64_t> freeBytes) {
    // Free space is also quoted in the message, in the locale's units, when it is known.
    if (outOfSpace(error, freeBytes)) {
        const QLocale locale;
        const QString needed = locale.formattedDataSize(spaceToOpen);
        if (freeBytes) {
            return text("The disk that holds Vesperline's data folder %1 is full: %2 is free, and opening "
                        "the memory needs at least %3. Free some space on it, then try again.")
                .arg(quoted(dataDirectory), locale.formattedDataSize(*freeBytes), needed);
        }
        return text("The disk that holds Vesperline's data folder %1 is full: opening the memory needs at "
                    "least %2 free. Free some space on it, then try again.")
            .arg(quoted(dataDirectory), needed);
    }
    // Rethrown once more to pick the message by the exception's type.
    try {
        std::rethrow_exception(error);
    } catch (const ostrel::NewerMemoryError&) {
        return text("The memory in %1 was saved by a newer version of Vesperline, in a form this version "
                    "cannot use. Vesperline left it as it is: install the newer version to use it.")
            .arg(quoted(ostrel::OstrelPaths::databaseURL(dataDirectory)));
    } catch (const fs::filesystem_error& failure) {
        // Making the data folder tree failed.
        return text("Vesperline cannot create its data folder %1: %2.")
            .arg(quoted(failure.path1().empty() ? dataDirectory : failure.path1()),
                 QString::fromLocal8Bit(std::strerror(failure.code().value())));
    } catch (...) {
    }
    // Any other error falls through to looking at the files on disk; the error's own description
    // is used only when neither they nor the folder show a problem.
    const fs::path database = ostrel::OstrelPaths::databaseURL(dataDirectory);
    // The main file first, then the write-ahead log and shared-memory files SQLite keeps beside
    // it; the first file with a problem is the one reported.
    for (const std::string suffix : {"", "-wal", "-shm"}) {
        if (std::optional<QString> problem = fileProblem(database.string() + suffix)) {
            return *problem;
        }
    }
    if (std::optional<QString> problem = folderProblem(dataDirectory)) {
        return *problem;
    }
    return text("Vesperline could not open its database %1: %2")
        .arg(quoted(database), QString::fromStdString(describeFailure(error)));
}

} // namespace vesperline::DatabaseOpenFailure
