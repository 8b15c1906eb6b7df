#pragma once

#include "Runtime/SystemClock.h"
#include "Store/Format.h"
#include "UI/Shared/DayNavigation.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vesperline {

class SymbolText;

// The day header of the timeline and the journal: steps a calendar day back or forward (Ctrl+[ and
// Ctrl+]), jumps back to today, or goes to a date typed into its date field in one of the locale's
// forms (`Format::readDate`) when Return is pressed, never to a day after now. A text that is no date,
// or a day still to come, is refused with a word beside the field and the day shown stays; Escape or
// leaving the field puts the day shown back in it. It shows the day as a title with a relative label
// under it, and optionally a screen's own controls at its trailing end. The screen owns the day: it
// hands it in with `setDay` and takes the user's choice from `dayChosen`.
class DayNavigator final : public QWidget {
    Q_OBJECT

  public:
    explicit DayNavigator(const ostrel::Clock& clock = systemClock(),
                          const Format& format = Format::current(), QWidget* parent = nullptr);

    // Shows `day`, which may carry a time of day; announces nothing.
    void setDay(ostrel::Time day);
    ostrel::Time day() const { return day_; }
    // Puts `trailing` (owned by the navigator from then on) at the trailing end, in place of any before.
    void setTrailing(QWidget* trailing);

    // Steps `days` calendar days, as the arrow buttons do; a step into the future is refused.
    void shift(int days);

  signals:
    // The user chose another day; `day` is its start.
    void dayChosen(double day);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void choose(ostrel::Time day);
    void takeTypedDate();
    void refuseTypedDate(const QString& why);
    // Shows the day in the labels and the field.
    void refresh();
    // Makes the title as wide as the widest title of a day in the title's font.
    void fitTitle();
    // Shows the day in the labels, which also depend on today.
    void refreshLabels();

    const ostrel::Clock& clock_;
    const Format& format_;
    DayNavigation calendar_;
    ostrel::Time day_;
    QHBoxLayout* row_;
    QToolButton* previous_;
    QLabel* title_;
    QLabel* relative_;
    QToolButton* next_;
    QLineEdit* field_;
    SymbolText* fieldProblem_;
    QToolButton* today_;
    QWidget* trailing_ = nullptr;
};

} // namespace vesperline
