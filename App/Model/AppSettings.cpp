/*
 * Loads every user setting from the platform settings store once, at construction, checking each
 * stored value's type and falling back to a default. Every setter then writes its key back.
 * Reading goes through the typed read helpers; writing goes through the storedForm overloads,
 * which turn a field into the QVariant the store keeps, into a removal, or into a skipped write.
 * Every setter funnels into assign, which compares, emits the property's signal, writes through
 * write and then calls onChange. recorderConfig and retentionPolicy build the configurations other
 * services take from the current fields, the latter clamping the retention values into a
 * consistent order.
 */
#include "Model/AppSettings.h"

#include "Rules/PrivacyRules.h"
#include "Runtime/Log.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesperline {
namespace {

// Read rules: a value is used only when it has the expected type, otherwise the default applies.

bool readBool(const QVariant& value, bool fallback) {
    // The type must be exactly Bool: a stored text "true" or a number 1 reads as the fallback, not
    // as true.
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

// Signed integers are taken as they are; unsigned ones only when they fit in int64, so 2^63, one
// above the largest int64, gives the fallback instead of a negative number.
std::int64_t readInteger(const QVariant& value, std::int64_t fallback) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? std::int64_t(value.toULongLong())
                   : fallback;
    default:
        return fallback;
    }
}

// Anything but a text counts as "".
std::string readString(const QVariant& value) {
    return value.typeId() == QMetaType::QString ? value.toString().toStdString() : std::string();
}

// The stored text matched exactly against the raw values.
template <typename Enum>
Enum readEnum(const QVariant& value, std::optional<Enum> (*fromRaw)(std::string_view), Enum fallback) {
    // Both a non-text value (read as the empty text) and a text that fromRaw does not recognise
    // end in the fallback.
    return fromRaw(readString(value)).value_or(fallback);
}

// A list counts only when every element is a text.
std::vector<std::string> readStringList(const QVariant& value, const std::vector<std::string>& fallback) {
    // Both QVariantList and QStringList are accepted, and toList gives each element as a QVariant;
    // a rejection returns the whole fallback, never the texts gathered so far.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) {
        return fallback;
    }
    std::vector<std::string> list;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString) {
            return fallback;
        }
        list.push_back(element.toString().toStdString());
    }
    return list;
}

// Data holding the JSON form of the value.
template <typename T> T readJSON(const QVariant& value, T fallback) {
    if (value.typeId() != QMetaType::QByteArray) {
        return fallback;
    }
    const QByteArray bytes = value.toByteArray();
    // With exceptions turned off, malformed bytes do not throw from parse; any failure of the
    // conversion to T below is caught and yields the fallback.
    const auto json = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    try {
        return json.get<T>();
    } catch (const std::exception&) {
        return fallback;
    }
}

// Seconds since 1970 as a floating-point number; a whole number is taken too.
std::optional<ostrel::Time> readSeconds(const QVariant& value) {
    // NaN and infinities read as no time at all, the same as a missing key; an integer such as 90
    // becomes 90.0 seconds.
    switch (value.typeId()) {
    case QMetaType::Double:
        return std::isfinite(value.toDouble()) ? std::optional(value.toDouble()) : std::nullopt;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// Stored forms. No value: the value could not be encoded and its key keeps what it holds; an invalid
// QVariant: the key is removed.

std::optional<QVariant> storedForm(bool on) {
    return QVariant(on);
}

std::optional<QVariant> storedForm(const std::string& text) {
    return QVariant(QString::fromStdString(text));
}

std::optional<QVariant> storedForm(std::int64_t number) {
    return QVariant(qlonglong(number));
}

// Enums are stored as their raw texts, the same ones readEnum matches when reading, so a written
// value reads back unchanged.
std::optional<QVariant> storedForm(ostrel::CaptureMode mode) {
    return QVariant(QString::fromUtf8(ostrel::rawValue(mode)));
}

std::optional<QVariant> storedForm(ImageQuality quality) {
    return QVariant(QString::fromStdString(toRaw(quality)));
}

std::optional<QVariant> storedForm(const std::vector<std::string>& list) {
    QVariantList texts;
    for (const std::string& text : list) {
        texts.append(QString::fromStdString(text));
    }
    return QVariant(texts);
}

// An encoding exception is logged and turned into no value, so write leaves the key's old content
// in place rather than storing something partial.
template <typename T> std::optional<QVariant> storedJSON(const T& value) {
    try {
        return QVariant(QByteArray::fromStdString(nlohmann::ordered_json(value).dump()));
    } catch (const std::exception& error) {
        qCWarning(Log::app, "Settings encoding failed: %s", error.what());
        return std::nullopt;
    }
}

std::optional<QVariant> storedForm(const HotKeyCombo& combo) {
    return storedJSON(combo);
}

std::optional<QVariant> storedForm(const std::vector<ostrel::ProjectRule>& rules) {
    return storedJSON(rules);
}

// An absent time becomes an invalid QVariant, so clearing the pause removes the key instead of
// writing an empty value.
std::optional<QVariant> storedForm(const std::optional<ostrel::Time>& until) {
    return until ? QVariant(*until) : QVariant();
}

} // namespace

// The key names read here must match the ones the setters pass to assign; a mismatch would write a
// value that is never read back.
AppSettings::AppSettings(std::shared_ptr<platform::SettingsStore> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    const platform::SettingsStore& store = *defaults_;
    captureMode_ =
        readEnum(store.value("captureMode"), ostrel::captureModeFromRaw, ostrel::CaptureMode::balanced);
    captureAllDisplays_ = readBool(store.value("captureAllDisplays"), false);
    textOnlyMode_ = readBool(store.value("textOnlyMode"), false);
    ocrOnBattery_ = readBool(store.value("ocrOnBattery"), false);
    imageQuality_ = readEnum(store.value("imageQuality"), imageQualityFromRaw, ImageQuality::balanced);
    // Only a missing or malformed key gives the password-manager list; a stored empty list is
    // valid and reads as empty, so a user who cleared the list keeps it cleared.
    excludedApps_ = readStringList(store.value("excludedApps"), ostrel::PrivacyRules::passwordManagers());
    excludedSites_ = readStringList(store.value("excludedSites"), {});
    skipPrivateWindows_ = readBool(store.value("skipPrivateWindows"), true);
    browsersRecordedAnyway_ = readStringList(store.value("browsersRecordedAnyway"), {});
    fullImageDays_ = readInteger(store.value("fullImageDays"), 7);
    keyframeDays_ = readInteger(store.value("keyframeDays"), 60);
    textDays_ = readInteger(store.value("textDays"), 0);
    diskCapGB_ = readInteger(store.value("diskCapGB"), 10);
    excludeFromBackup_ = readBool(store.value("excludeFromBackup"), true);
    hotKey_ = readJSON(store.value("hotKey"), HotKeyCombo{});
    hotKeyEnabled_ = readBool(store.value("hotKeyEnabled"), true);
    appLockEnabled_ = readBool(store.value("appLockEnabled"), false);
    mcpEnabled_ = readBool(store.value("mcpEnabled"), false);
    dailySummaryEnabled_ = readBool(store.value("dailySummaryEnabled"), true);
    modelAddress_ = readString(store.value("modelAddress"));
    modelName_ = readString(store.value("modelName"));
    projectRules_ = readJSON(store.value("projectRules"), std::vector<ostrel::ProjectRule>{});
    onboardingCompleted_ = readBool(store.value("onboardingCompleted"), false);
    pausedUntil_ = readSeconds(store.value("pausedUntil"));
}

// The comparison happens before the move, since the old value is gone afterwards. The signal is
// emitted before the write, so its slots already see the new field while the store still holds the
// old value.
template <typename T>
void AppSettings::assign(T& field, T value, void (AppSettings::*changed)(), const char* key,
                         bool callsOnChange) {
    const bool differs = !(field == value);
    field = std::move(value);
    if (differs) {
        emit(this->*changed)();
    }
    // storedForm is chosen by the field's type, so a new setting type needs its own overload
    // before assign compiles for it.
    write(key, storedForm(field));
    if (callsOnChange && onChange) {
        onChange();
    }
}

// A failed write is logged and otherwise ignored: the field and the signal already reflect the new
// value, so memory and store can differ until the next successful write of that key.
void AppSettings::write(const char* key, const std::optional<QVariant>& value) {
    if (!value) {
        return;
    }
    try {
        if (value->isValid()) {
            defaults_->setValue(key, *value);
        } else {
            defaults_->remove(key);
        }
    } catch (const platform::SettingsStoreError& error) {
        qCWarning(Log::app, "Settings write failed: %s", error.what());
    }
}

void AppSettings::setCaptureMode(ostrel::CaptureMode mode) {
    assign(captureMode_, mode, &AppSettings::captureModeChanged, "captureMode");
}

void AppSettings::setCaptureAllDisplays(bool on) {
    assign(captureAllDisplays_, on, &AppSettings::captureAllDisplaysChanged, "captureAllDisplays");
}

void AppSettings::setTextOnlyMode(bool on) {
    assign(textOnlyMode_, on, &AppSettings::textOnlyModeChanged, "textOnlyMode");
}

void AppSettings::setOcrOnBattery(bool on) {
    assign(ocrOnBattery_, on, &AppSettings::ocrOnBatteryChanged, "ocrOnBattery");
}

void AppSettings::setImageQuality(ImageQuality quality) {
    assign(imageQuality_, quality, &AppSettings::imageQualityChanged, "imageQuality");
}

void AppSettings::setExcludedApps(std::vector<std::string> apps) {
    assign(excludedApps_, std::move(apps), &AppSettings::excludedAppsChanged, "excludedApps");
}

void AppSettings::setExcludedSites(std::vector<std::string> sites) {
    assign(excludedSites_, std::move(sites), &AppSettings::excludedSitesChanged, "excludedSites");
}

void AppSettings::setSkipPrivateWindows(bool on) {
    assign(skipPrivateWindows_, on, &AppSettings::skipPrivateWindowsChanged, "skipPrivateWindows");
}

void AppSettings::setBrowsersRecordedAnyway(std::vector<std::string> browsers) {
    assign(browsersRecordedAnyway_, std::move(browsers), &AppSettings::browsersRecordedAnywayChanged,
           "browsersRecordedAnyway");
}

void AppSettings::setFullImageDays(std::int64_t days) {
    assign(fullImageDays_, days, &AppSettings::fullImageDaysChanged, "fullImageDays");
}

void AppSettings::setKeyframeDays(std::int64_t days) {
    assign(keyframeDays_, days, &AppSettings::keyframeDaysChanged, "keyframeDays");
}

void AppSettings::setTextDays(std::int64_t days) {
    assign(textDays_, days, &AppSettings::textDaysChanged, "textDays");
}

void AppSettings::setDiskCapGB(std::int64_t gigabytes) {
    assign(diskCapGB_, gigabytes, &AppSettings::diskCapGBChanged, "diskCapGB");
}

void AppSettings::setExcludeFromBackup(bool on) {
    assign(excludeFromBackup_, on, &AppSettings::excludeFromBackupChanged, "excludeFromBackup");
}

void AppSettings::setHotKey(HotKeyCombo combo) {
    assign(hotKey_, combo, &AppSettings::hotKeyChanged, "hotKey");
}

void AppSettings::setHotKeyEnabled(bool on) {
    assign(hotKeyEnabled_, on, &AppSettings::hotKeyEnabledChanged, "hotKeyEnabled");
}

void AppSettings::setAppLockEnabled(bool on) {
    assign(appLockEnabled_, on, &AppSettings::appLockEnabledChanged, "appLockEnabled");
}

void AppSettings::setMcpEnabled(bool on) {
    assign(mcpEnabled_, on, &AppSettings::mcpEnabledChanged, "mcpEnabled");
}

void AppSettings::setDailySummaryEnabled(bool on) {
    assign(dailySummaryEnabled_, on, &AppSettings::dailySummaryEnabledChanged, "dailySummaryEnabled");
}

void AppSettings::setModelAddress(std::string address) {
    assign(modelAddress_, std::move(address), &AppSettings::modelAddressChanged, "modelAddress");
}

void AppSettings::setModelName(std::string name) {
    assign(modelName_, std::move(name), &AppSettings::modelNameChanged, "modelName");
}

void AppSettings::setProjectRules(std::vector<ostrel::ProjectRule> rules) {
    assign(projectRules_, std::move(rules), &AppSettings::projectRulesChanged, "projectRules");
}

void AppSettings::setOnboardingCompleted(bool completed) {
    assign(onboardingCompleted_, completed, &AppSettings::onboardingCompletedChanged, "onboardingCompleted",
           false);
}

void AppSettings::setPausedUntil(std::optional<ostrel::Time> until) {
    assign(pausedUntil_, until, &AppSettings::pausedUntilChanged, "pausedUntil", false);
}

// excludedApps and browsersRecordedAnyway are rebuilt from iterator ranges into the config's own
// container types; the other lists and rules are copied unchanged.
RecorderConfig AppSettings::recorderConfig() const {
    return RecorderConfig{
        .mode = captureMode_,
        .allDisplays = captureAllDisplays_,
        .textOnly = textOnlyMode_,
        .ocrOnBattery = ocrOnBattery_,
        .excludedApps = {excludedApps_.begin(), excludedApps_.end()},
        .excludedSites = excludedSites_,
        .skipPrivateWindows = skipPrivateWindows_,
        .browsersRecordedAnyway = {browsersRecordedAnyway_.begin(), browsersRecordedAnyway_.end()},
        .projectRules = projectRules_,
        .imageQuality = imageQuality_};
}

ostrel::RetentionPolicy AppSettings::retentionPolicy() const {
    // limit is the largest gigabyte count whose byte count fits: (2^63 - 1) / 2^30 = 8589934591.
    constexpr std::int64_t bytesPerGB = std::int64_t(1) << 30;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / bytesPerGB;
    // Example: fullImageDays 0 becomes 1; keyframeDays 3 with 7 full-image days becomes 7;
    // textDays 5 with 7 full-image days and 60 keyframe days becomes 60; a 0 for keyframes or text
    // stays 0.
    const std::int64_t fullImageDays = std::max<std::int64_t>(fullImageDays_, 1);
    const std::int64_t keyframeDays = keyframeDays_ == 0 ? 0 : std::max(keyframeDays_, fullImageDays);
    const std::int64_t textDays = textDays_ == 0 ? 0 : std::max({textDays_, fullImageDays, keyframeDays});
    // Disk cap example: 10 GB gives 10 × 2^30 = 10737418240 bytes; 0 or -5 falls below 536870912
    // (512 MiB) and is raised to it; a count above limit is clamped first, so the product stays
    // below 2^63.
    return ostrel::RetentionPolicy{
        .fullImageDays = fullImageDays,
        .keyframeDays = keyframeDays,
        .textDays = textDays,
        .diskCapBytes = std::max(std::min(diskCapGB_, limit) * bytesPerGB, smallestDiskCapBytes)};
}

} // namespace vesperline
