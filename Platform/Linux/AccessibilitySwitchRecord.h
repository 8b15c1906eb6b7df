#pragma once

#include <QLockFile>
#include <QString>

namespace vesperline::platform {

// Remembers, in a file of the app's own, that the desktop's accessibility switch is on because we
// turned it on. The desktop keeps that switch in its settings beyond the session, so a run that ends
// without turning it back off (killed, crashed) leaves the file behind, and the next start finds it
// and puts the switch back. The file names the process that holds it: while that process runs, no
// other start takes it over.
class AccessibilitySwitchRecord {
  public:
    explicit AccessibilitySwitchRecord(const QString& path);
    AccessibilitySwitchRecord(const AccessibilitySwitchRecord&) = delete;
    AccessibilitySwitchRecord& operator=(const AccessibilitySwitchRecord&) = delete;

    // The record's place in the user's configuration folder.
    static QString standardPath();

    // Takes over the record of a run that has ended; false when there is none, or when a running
    // process holds it.
    bool takeOverLeftRecord();
    // Writes the record before we turn the switch on; it is kept until `release`.
    void hold();
    // The switch is back as it was, or the user made it their own.
    void release();

  private:
    QLockFile file_;
};

} // namespace vesperline::platform
