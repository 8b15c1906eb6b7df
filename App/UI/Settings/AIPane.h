#pragma once

#include "Platform/LanguageModel.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vesperline {

class ConfigurationBlock;
class SettingsContext;
class SymbolText;
class ToggleSwitch;

// The AI pane: whether the local model can be used, which server and model it is and who named
// them (a server found on this computer, with a button to use it), the address and model the user names
// (checked as the environment's address is: only this computer; an address the environment names wins and the
// fields then give way), the journal's daily summary, and whether assistants on this computer may read the
// memory through the assistants' server; while they may, the two pieces of configuration that register the
// server with a client, each with a copy button. Showing the pane asks the model once to look at the
// permissions and the local model again.
class AIPane final : public QWidget {
    Q_OBJECT

  public:
    explicit AIPane(SettingsContext& context, QWidget* parent = nullptr);

    // The line that says where the model is asked; empty when that is not known.
    static QString locationText(const std::optional<platform::LanguageModel::Location>& location);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Shows the settings and the model's availability; writes nothing.
    void follow();
    void copy(const QString& text);
    // The fields show what is stored.
    void followModelFields();
    // Stores the address typed, when it is one of this computer; else says why and stores nothing.
    void enterAddress();

    // Whether the environment names the address, so the fields give way.
    bool environmentNamesModel() const;

    SettingsContext& context_;
    SymbolText* availability_;
    QLabel* location_;
    QWidget* locationRow_;
    // Names the server found on this computer as the user's own choice.
    QPushButton* useFoundServer_;
    QWidget* useFoundServerRow_;
    QLineEdit* address_;
    QLineEdit* modelName_;
    QLabel* addressError_;
    QWidget* addressErrorRow_;
    ToggleSwitch* dailySummary_;
    ToggleSwitch* assistants_;
    ConfigurationBlock* command_;
    ConfigurationBlock* entry_;
    QWidget* commandRow_;
    QWidget* entryRow_;
    // The text copied last from this pane.
    std::optional<QString> copied_;
    bool refreshed_ = false;
};

} // namespace vesperline
