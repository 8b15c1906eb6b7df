/*
 * Builds the settings pane for the local language model and assistant access, then keeps it in
 * step with the app settings and the context's availability report. Widgets write to settings only
 * through the user's own actions: toggle clicks, editingFinished on the text fields, and the
 * found-server button. Every settings or availability change comes back through follow or
 * followModelFields, which repaint without writing. follow recomputes all it shows from the
 * current state, so it can run after any change, including a copy. The first time the pane is
 * shown, it asks once for a permission refresh.
 */
#include "UI/Settings/AIPane.h"

#include "Model/AppSettings.h"
#include "Platform/ModelAddress.h"
#include "UI/Settings/ClientConfiguration.h"
#include "UI/Settings/ConfigurationBlock.h"
#include "UI/Settings/SettingsContext.h"
#include "UI/Settings/SettingsForm.h"
#include "UI/Settings/SymbolText.h"
#include "UI/Shared/ToggleSwitch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <variant>

namespace vesperline {

AIPane::AIPane(SettingsContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    AppSettings& settings = context.settings();
    SettingsForm* form = SettingsForm::fill(this);

    // Row widgets are kept as members so follow can show or hide them; every row exists before the
    // first follow runs.
    FormSection* model = form->addSection(tr("The local model"));
    availability_ = new SymbolText("checkmark.circle.fill", {}, Theme::TextStyle::body);
    availability_->setObjectName("aiAvailability");
    model->addRow(availability_);
    location_ = formLabel({}, Theme::TextStyle::caption, Theme::Level::secondary, true);
    location_->setObjectName("modelLocation");
    locationRow_ = model->addRow(location_);
    useFoundServer_ = new QPushButton(tr("Use This Server"));
    useFoundServer_->setObjectName("useFoundServer");
    useFoundServerRow_ = model->addLeadingRow(useFoundServer_);
    address_ = new QLineEdit;
    address_->setObjectName("modelAddress");
    address_->setPlaceholderText(tr("Empty: none is used"));
    address_->setMinimumWidth(280);
    model->addLabeledRow(tr("Server address"), address_);
    addressError_ = formLabel({}, Theme::TextStyle::caption, Theme::Level::secondary, true);
    addressError_->setObjectName("modelAddressError");
    addressErrorRow_ = model->addRow(addressError_);
    // The error row starts hidden, and only enterAddress shows or hides it.
    addressErrorRow_->hide();
    modelName_ = new QLineEdit;
    modelName_->setObjectName("modelName");
    modelName_->setPlaceholderText(tr("The first the server offers"));
    modelName_->setMinimumWidth(280);
    model->addLabeledRow(tr("Model"), modelName_);
    dailySummary_ = model->addSwitch(tr("Write a daily summary in the journal"), "dailySummary");

    FormSection* assistants = form->addSection(tr("Let AI assistants use your memory"));
    assistants_ = assistants->addSwitch(tr("Allow assistants like Claude to search my memory"), "mcpEnabled");
    assistants->addText(
        tr("Vesperline includes an MCP server. When allowed, assistants on this computer can "
           "search what you've seen, read a moment, and see your work log — read-only. Turn it "
           "off any time."));
    command_ = new ConfigurationBlock(tr("Claude Code"), {});
    command_->setObjectName("claudeCodeConfiguration");
    commandRow_ = assistants->addRow(command_);
    entry_ = new ConfigurationBlock(tr("Claude Desktop / other apps"), {});
    entry_->setObjectName("clientConfiguration");
    entryRow_ = assistants->addRow(entry_);

    // Only the user's own changes are written.
    connect(dailySummary_, &ToggleSwitch::clicked, &settings, &AppSettings::setDailySummaryEnabled);
    connect(assistants_, &ToggleSwitch::clicked, &settings, &AppSettings::setMcpEnabled);
    connect(address_, &QLineEdit::editingFinished, this, &AIPane::enterAddress);
    // Nothing happens if no server is found at the moment of the click; otherwise settings change
    // and modelAddressChanged refills the field.
    connect(useFoundServer_, &QPushButton::clicked, this, [this] {
        if (const auto found = context_.aiAvailability().foundServer()) {
            context_.settings().setModelAddress(found->address);
        }
    });
    connect(modelName_, &QLineEdit::editingFinished, this,
            [this] { context_.settings().setModelName(modelName_->text().trimmed().toStdString()); });
    connect(command_, &ConfigurationBlock::copyRequested, this, &AIPane::copy);
    connect(entry_, &ConfigurationBlock::copyRequested, this, &AIPane::copy);

    // Availability and switch changes repaint the whole pane; address and name changes only refill
    // the two text fields, leaving a half-typed entry elsewhere untouched.
    connect(&settings, &AppSettings::dailySummaryEnabledChanged, this, &AIPane::follow);
    connect(&settings, &AppSettings::mcpEnabledChanged, this, &AIPane::follow);
    connect(&settings, &AppSettings::modelAddressChanged, this, &AIPane::followModelFields);
    connect(&settings, &AppSettings::modelNameChanged, this, &AIPane::followModelFields);
    connect(&context, &SettingsContext::aiAvailabilityChanged, this, &AIPane::follow);
    // Run once here so the pane shows the stored state before any change arrives.
    followModelFields();
    follow();
}

QString AIPane::locationText(const std::optional<platform::LanguageModel::Location>& location) {
    using Source = platform::LanguageModel::Location::Source;
    if (!location) {
        return {};
    }
    const QString address = QString::fromStdString(location->address);
    const QString model = location->modelName.empty()
                              ? tr("The first model the server offers")
                              : tr("The model %1").arg(QString::fromStdString(location->modelName));
    switch (location->source) {
    case Source::environment:
        return tr("%1 at %2, as VESPERLINE_MODEL_URL names it: it is used instead of the address below.")
            .arg(model, address);
    case Source::settings:
        return tr("%1 at %2, as named below.").arg(model, address);
    case Source::found:
        return tr("%1 at %2, found on this computer.").arg(model, address);
    }
    // Reached only if source holds a value outside the three listed cases.
    return {};
}

bool AIPane::environmentNamesModel() const {
    const auto& location = context_.aiAvailability().location;
    return location && location->source == platform::LanguageModel::Location::Source::environment;
}

void AIPane::followModelFields() {
    // Blocking keeps the refill from emitting the fields' signals back into the pane.
    const QSignalBlocker addressBlocker(address_);
    const QSignalBlocker nameBlocker(modelName_);
    address_->setText(QString::fromStdString(context_.settings().modelAddress()));
    modelName_->setText(QString::fromStdString(context_.settings().modelName()));
}

void AIPane::enterAddress() {
    // An empty text skips the check and is stored, clearing the address.
    const QString text = address_->text().trimmed();
    if (!text.isEmpty()) {
        const auto parsed = platform::ModelAddress::parse(text.toStdString());
        // parse yields either an address or an Unavailability; only the latter stops the store.
        if (const auto* problem = std::get_if<platform::LanguageModel::Unavailability>(&parsed)) {
            // Kept as typed, to be mended; the stored address stays.
            addressError_->setText(*problem == platform::LanguageModel::Unavailability::notLocal
                                       ? tr("Only a server on this computer can be used: its host is "
                                            "localhost, 127.0.0.1 or ::1.")
                                       : tr("That is not a server address. Enter one such as %1.")
                                             .arg(QStringLiteral("http://127.0.0.1:8080")));
            addressErrorRow_->show();
            return;
        }
    }
    addressErrorRow_->hide();
    context_.settings().setModelAddress(text.toStdString());
}

void AIPane::follow() {
    const AppSettings& settings = context_.settings();
    const AIAvailability& availability = context_.aiAvailability();
    // When unavailable, unavailableMessage is dereferenced unchecked, so the availability must
    // carry a message whenever isAvailable is false.
    if (availability.isAvailable()) {
        availability_->setSymbol("checkmark.circle.fill", Theme::mint.ink);
        availability_->setText(tr("Available — runs on this computer, nothing is sent anywhere."));
    } else {
        availability_->setSymbol("exclamationmark.circle", Theme::Level::secondary);
        availability_->setText(*availability.unavailableMessage);
    }
    location_->setText(locationText(availability.location));
    // The location row hides exactly when locationText returns empty, that is, when no location is
    // known.
    locationRow_->setVisible(!location_->text().isEmpty());
    useFoundServerRow_->setVisible(availability.foundServer().has_value());
    const bool environment = environmentNamesModel();
    // An address the environment names takes precedence, so both fields are locked while it
    // applies.
    address_->setEnabled(!environment);
    modelName_->setEnabled(!environment);
    {
        // Blocked so that updating the switches from settings emits none of their signals.
        const QSignalBlocker summary(dailySummary_);
        const QSignalBlocker assistants(assistants_);
        dailySummary_->setChecked(settings.dailySummaryEnabled());
        assistants_->setChecked(settings.mcpEnabled());
    }
    const bool allowed = settings.mcpEnabled();
    commandRow_->setVisible(allowed);
    entryRow_->setVisible(allowed);
    // The texts are made only while they are shown.
    command_->setText(allowed ? ClientConfiguration::commandLine(context_.mcpServer()) : QString());
    entry_->setText(allowed ? ClientConfiguration::serverEntry(context_.mcpServer()) : QString());
    // A block shows as copied only while its current text equals the last copied text, so a
    // changed configuration loses the mark by itself; an empty copied_ never matches.
    command_->setCopied(allowed && copied_ == command_->text());
    entry_->setCopied(allowed && copied_ == entry_->text());
}

// Stores the text, then repaints so follow marks the block whose text matches.
void AIPane::copy(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    copied_ = text;
    follow();
}

void AIPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // refreshed_ limits the refresh to the first show for the pane's lifetime.
    if (!refreshed_) {
        refreshed_ = true;
        if (context_.actions().refreshPermissions) {
            context_.actions().refreshPermissions();
        }
    }
}

} // namespace vesperline
