#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesperline::platform {

// Remembers, in a file of the app's own, that the desktop's accessibility switch is on because we
// turned it on. The desktop keeps that switch in its settings beyond the session, so a run that ends
// without turning it back off (killed, crashed) leaves the file behind, and the next start finds it
// and puts the switch back. The file names the process that holds it by the boot it runs in, its pid
// and the moment it started: a record is taken over as soon as that process is gone, also when its
// pid has been given to another process since, or when it was written in another boot or on another
// computer sharing the home folder.
class AccessibilitySwitchRecord {
  public:
    // A process as the record names it.
    struct Holder {
        std::string bootID; // the kernel's id of the boot the process runs in
        std::int64_t pid = 0;
        std::uint64_t startTime = 0; // when it started, in clock ticks after the boot
        bool operator==(const Holder&) const = default;

        // This process.
        static Holder current();
        // The process with this pid now, in this boot; none when there is none.
        static std::optional<Holder> running(std::int64_t pid);
        // The record's text of the holder, and back; none for a text that is not one.
        std::string text() const;
        static std::optional<Holder> parse(std::string_view text);
    };

    explicit AccessibilitySwitchRecord(const QString& path);
    AccessibilitySwitchRecord(const AccessibilitySwitchRecord&) = delete;
    AccessibilitySwitchRecord& operator=(const AccessibilitySwitchRecord&) = delete;

    // The record's place in the user's configuration folder.
    static QString standardPath();

    // Takes over the record of a run that has ended; false when there is none, or when the process
    // it names still runs.
    bool takeOverLeftRecord();
    // Writes the record before we turn the switch on; it is kept until `release`.
    void hold();
    // The switch is back as it was, or the user made it their own.
    void release();

  private:
    // Writes this process into the record; false when it could not be written.
    bool write();

    QString path_;
    bool held_ = false;
};

} // namespace vesperline::platform
