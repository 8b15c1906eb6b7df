#include "Capture/OwnProgram.h"

#include "Runtime/AppIdentity.h"

#include <QString>

#include <algorithm>

namespace vesperline::OwnProgram {

namespace {

bool namesThisProgram(const std::string& id) {
    const QString text = QString::fromStdString(id);
    return text.compare(QLatin1String(appID), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String(appName), Qt::CaseInsensitive) == 0;
}

} // namespace

bool is(const std::optional<std::string>& appID, const std::vector<std::string>& otherIDs,
        bool runsThisProgram) {
    return runsThisProgram || (appID && namesThisProgram(*appID)) ||
           std::any_of(otherIDs.begin(), otherIDs.end(), namesThisProgram);
}

bool is(const FrontmostApp& app, std::int32_t ownPid) {
    return app.pid == ownPid || is(app.bundleID, app.otherIDs, app.runsThisProgram);
}

} // namespace vesperline::OwnProgram
