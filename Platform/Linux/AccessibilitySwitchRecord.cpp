#include "Platform/Linux/AccessibilitySwitchRecord.h"

#include "Support/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <charconv>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace vesperline::platform {

namespace {

std::optional<std::string> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll().toStdString();
}

std::string currentBootID() {
    return QString::fromStdString(readFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).value_or(""))
        .trimmed()
        .toStdString();
}

template <typename Number> std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

AccessibilitySwitchRecord::Holder AccessibilitySwitchRecord::Holder::current() {
    return running(::getpid()).value_or(Holder{currentBootID(), ::getpid(), 0});
}

std::optional<AccessibilitySwitchRecord::Holder>
AccessibilitySwitchRecord::Holder::running(std::int64_t pid) {
    const std::optional<std::string> stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The program's name, in parentheses, may hold blanks and parentheses itself: the fields that
    // follow start after the last ')'. The start time is the 22nd field, the 20th after the name.
    const std::size_t nameEnd = stat ? stat->rfind(')') : std::string::npos;
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat->substr(nameEnd + 1));
    std::string field;
    for (int index = 0; index < 20; ++index) {
        if (!(fields >> field)) {
            return std::nullopt;
        }
    }
    const std::optional<std::uint64_t> startTime = number<std::uint64_t>(field);
    if (!startTime) {
        return std::nullopt;
    }
    return Holder{currentBootID(), pid, *startTime};
}

std::string AccessibilitySwitchRecord::Holder::text() const {
    return bootID + ' ' + std::to_string(pid) + ' ' + std::to_string(startTime) + '\n';
}

std::optional<AccessibilitySwitchRecord::Holder>
AccessibilitySwitchRecord::Holder::parse(std::string_view text) {
    std::istringstream words{std::string(text)};
    std::string boot;
    std::string pid;
    std::string startTime;
    std::string more;
    if (!(words >> boot >> pid >> startTime) || (words >> more)) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> pidNumber = number<std::int64_t>(pid);
    const std::optional<std::uint64_t> startNumber = number<std::uint64_t>(startTime);
    if (!pidNumber || !startNumber || *pidNumber <= 0) {
        return std::nullopt;
    }
    return Holder{boot, *pidNumber, *startNumber};
}

AccessibilitySwitchRecord::AccessibilitySwitchRecord(const QString& path) : path_(path) {}

QString AccessibilitySwitchRecord::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vesperline/accessibility-switch.lock");
}

bool AccessibilitySwitchRecord::takeOverLeftRecord() {
    if (held_) {
        return false;
    }
    const std::optional<std::string> text = readFile(path_);
    if (!text) {
        return false;
    }
    // A record that names no process (a run of an older kind, a file cut short) was left by a run
    // that has ended as surely as one whose process is gone.
    if (const std::optional<Holder> holder = Holder::parse(*text)) {
        const std::optional<Holder> now =
            holder->bootID == currentBootID() ? Holder::running(holder->pid) : std::nullopt;
        if (now == holder) {
            return false;
        }
    }
    held_ = write();
    return held_;
}

void AccessibilitySwitchRecord::hold() {
    if (!held_) {
        QDir().mkpath(QFileInfo(path_).path());
        held_ = write();
    }
}

void AccessibilitySwitchRecord::release() {
    if (held_) {
        QFile::remove(path_);
        held_ = false;
    }
}

bool AccessibilitySwitchRecord::write() {
    try {
        ostrel::DurableFiles::replace(path_.toStdString(), Holder::current().text(), S_IRUSR | S_IWUSR);
        return true;
    } catch (const std::filesystem::filesystem_error&) {
        // Not held: the next hold tries again, and the old record, if any, stays whole.
        return false;
    }
}

} // namespace vesperline::platform
