#include "Platform/Linux/AccessibilitySwitchRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vesperline::platform {

AccessibilitySwitchRecord::AccessibilitySwitchRecord(const QString& path) : file_(path) {
    // Only a holder that no longer runs leaves a record to take over, however old it is.
    file_.setStaleLockTime(0);
}

QString AccessibilitySwitchRecord::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vesperline/accessibility-switch.lock");
}

bool AccessibilitySwitchRecord::takeOverLeftRecord() {
    return QFileInfo::exists(file_.fileName()) && file_.tryLock(0);
}

void AccessibilitySwitchRecord::hold() {
    if (!file_.isLocked()) {
        QDir().mkpath(QFileInfo(file_.fileName()).path());
        file_.tryLock(0);
    }
}

void AccessibilitySwitchRecord::release() {
    if (file_.isLocked()) {
        file_.unlock();
    }
}

} // namespace vesperline::platform
