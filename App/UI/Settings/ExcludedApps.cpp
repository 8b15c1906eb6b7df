/*
 * Turns the stored list of excluded application ids into the rows the settings show, and edits
 * that list. Password managers are grouped by the key their ids share, so one manager shows as at
 * most one row and is removed as a whole; any other id is listed once. The edit functions take the
 * list by value and return the new list for the caller to store. Running applications are offered
 * for exclusion only after this application and those already excluded are dropped, and they come
 * sorted by name.
 */
#include "UI/Settings/ExcludedApps.h"

#include "Platform/InstalledApplications.h"
#include "Platform/Workspace.h"
#include "Rules/PrivacyRules.h"

#include <algorithm>
#include <set>

namespace vesperline::ExcludedApps {

namespace {

// Compares the whole id exactly against the privacy rules' list of password managers.
bool isPasswordManager(const std::string& id) {
    const auto& managers = ostrel::PrivacyRules::passwordManagers();
    return std::find(managers.begin(), managers.end(), id) != managers.end();
}

// What tells the ids of one password manager apart from another's: its name (the ids of one
// application share it); an id without a name stands alone.
std::string managerKey(const std::string& id) {
    const auto& names = ostrel::PrivacyRules::passwordManagerNames();
    const auto found = names.find(id);
    return found == names.end() ? id : found->second;
}

// Installed means the lookup finds an entry for the id; that entry's name may still be missing.
bool isInstalled(const std::string& id, platform::InstalledApplications& installed) {
    return installed.application(id).has_value();
}

} // namespace

// Falls back from the installed application's own name, to the password manager's known name, to
// the raw id, so every row has some text even for an app that is not installed.
QString displayName(const std::string& id, platform::InstalledApplications& installed) {
    if (const auto application = installed.application(id); application && application->name) {
        return QString::fromStdString(*application->name);
    }
    const auto& names = ostrel::PrivacyRules::passwordManagerNames();
    if (const auto found = names.find(id); found != names.end()) {
        return QString::fromStdString(found->second);
    }
    return QString::fromStdString(id);
}

// Walks the excluded ids in order. A password manager always adds its key to the excluded set, but
// it gets a row only when this id is installed and no id of the same manager has a row yet. So a
// manager with three excluded ids, two of them installed, shows one row. Any other id gets one row
// the first time it appears, marked installed or not.
Listing listing(const std::vector<std::string>& excluded, platform::InstalledApplications& installed) {
    Listing result;
    std::set<std::string> listed;
    std::set<std::string> listedManagers;
    std::set<std::string> excludedManagers;
    for (const std::string& id : excluded) {
        if (isPasswordManager(id)) {
            excludedManagers.insert(managerKey(id));
            if (isInstalled(id, installed) && listedManagers.insert(managerKey(id)).second) {
                result.rows.push_back({id, displayName(id, installed), true});
            }
        } else if (listed.insert(id).second) {
            result.rows.push_back({id, displayName(id, installed), isInstalled(id, installed)});
        }
    }
    // A manager counts as installed when any of its ids is, excluded or not.
    std::set<std::string> installedManagers;
    for (const std::string& id : ostrel::PrivacyRules::passwordManagers()) {
        if (excludedManagers.count(managerKey(id)) && isInstalled(id, installed)) {
            installedManagers.insert(managerKey(id));
        }
    }
    // Every key in installedManagers is also in excludedManagers, so the difference is never
    // negative. Example: excluded managers A and B, with only B installed, give 2 − 1 = 1 hidden.
    result.hiddenManagers = int(excludedManagers.size() - installedManagers.size());
    return result;
}

// Appends only an id that is not yet present, so a repeated add returns an equal list and the
// caller can compare to skip storing it.
std::vector<std::string> adding(std::vector<std::string> excluded, const std::string& id) {
    if (std::find(excluded.begin(), excluded.end(), id) == excluded.end()) {
        excluded.push_back(id);
    }
    return excluded;
}

// Removing a password manager id also removes every excluded manager id with the same key,
// matching the single row that listing shows for it. Any other id is removed together with all its
// duplicates.
std::vector<std::string> removing(std::vector<std::string> excluded, const std::string& id) {
    const bool manager = isPasswordManager(id);
    const std::string key = manager ? managerKey(id) : id;
    std::erase_if(excluded, [&](const std::string& entry) {
        return entry == id || (manager && isPasswordManager(entry) && managerKey(entry) == key);
    });
    return excluded;
}

std::vector<platform::RunningApplication> runningRegularApps(platform::Workspace& workspace,
                                                             const std::string& ownID) {
    std::vector<platform::RunningApplication> applications = workspace.runningApplications();
    std::erase_if(applications, [&ownID](const platform::RunningApplication& application) {
        return application.bundleID.value_or(std::string()) == ownID;
    });
    // Code-point order: UTF-8 bytes compare in that order.
    std::stable_sort(applications.begin(), applications.end(), [](const auto& a, const auto& b) {
        // Missing names compare as empty and so sort first. The stable sort keeps the workspace's
        // order among equal names.
        return a.name.value_or(std::string()) < b.name.value_or(std::string());
    });
    return applications;
}

std::vector<platform::RunningApplication> addableApps(platform::Workspace& workspace,
                                                      const std::string& ownID, std::int32_t ownPid,
                                                      const std::vector<std::string>& excluded) {
    std::vector<platform::RunningApplication> applications = runningRegularApps(workspace, ownID);
    // The set is built once, so each application is not checked by rescanning the list. The filter
    // also drops the process with this application's own pid, and any application the privacy
    // rules treat as excluded given its main and other ids.
    const std::set<std::string> excludedIDs(excluded.begin(), excluded.end());
    std::erase_if(applications, [&](const platform::RunningApplication& application) {
        return application.pid == ownPid ||
               ostrel::PrivacyRules::isExcludedApp(application.bundleID, application.otherIDs, excludedIDs);
    });
    return applications;
}

} // namespace vesperline::ExcludedApps
