/*
 * Stores the model's figures for the settings panes. Each setter emits its change signal only when
 * the new value differs from the stored one, so the panes that follow these signals refresh only
 * on real changes.
 */
#include "UI/Settings/SettingsContext.h"

namespace vesperline {

SettingsContext::SettingsContext(Services services, ModelActions actions, QObject* parent)
    : QObject(parent), services_(std::move(services)), actions_(std::move(actions)) {}

void SettingsContext::setStorage(const ostrel::StorageBreakdown& storage) {
    if (storage != storage_) {
        storage_ = storage;
        emit storageChanged();
    }
}

void SettingsContext::setMaintenanceRunning(bool running) {
    if (running != maintenanceRunning_) {
        maintenanceRunning_ = running;
        emit maintenanceRunningChanged();
    }
}

void SettingsContext::setHotKeyConflict(bool conflict) {
    if (conflict != hotKeyConflict_) {
        hotKeyConflict_ = conflict;
        emit hotKeyConflictChanged();
    }
}

// Both permissions are stored together, and a single permissionsChanged follows if either one
// differs; for example, (true, false) after (true, true).
void SettingsContext::setPermissions(bool screen, bool accessibility) {
    if (screen != screenPermission_ || accessibility != accessibilityPermission_) {
        screenPermission_ = screen;
        accessibilityPermission_ = accessibility;
        emit permissionsChanged();
    }
}

void SettingsContext::setAIAvailability(const AIAvailability& availability) {
    if (availability != aiAvailability_) {
        aiAvailability_ = availability;
        emit aiAvailabilityChanged();
    }
}

// Compares the whole list element by element, using the vector's equality.
void SettingsContext::setUnrecordedBrowsers(const std::vector<UnrecordedBrowser>& browsers) {
    if (browsers != unrecordedBrowsers_) {
        unrecordedBrowsers_ = browsers;
        emit unrecordedBrowsersChanged();
    }
}

} // namespace vesperline
