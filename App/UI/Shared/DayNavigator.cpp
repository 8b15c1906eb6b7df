#include "UI/Shared/DayNavigator.h"

#include "UI/Settings/SymbolText.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesperline {

namespace {

constexpr int spacing = 10;
constexpr int fieldWidth = 120;

QToolButton* arrowButton(const char* name, const char* symbol, const QString& help, QKeySequence shortcut,
                         QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setShortcut(shortcut);
    return button;
}

} // namespace

DayNavigator::DayNavigator(const ostrel::Clock& clock, const Format& format, QWidget* parent)
    : QWidget(parent), clock_(clock), format_(format), calendar_(format),
      day_(calendar_.startOfDay(clock.now())), row_(new QHBoxLayout(this)),
      previous_(arrowButton("previousDay", "chevron.left", tr("Previous day"),
                            QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), this)),
      title_(new QLabel(this)), relative_(new QLabel(this)),
      next_(arrowButton("nextDay", "chevron.right", tr("Next day"),
                        QKeySequence(Qt::CTRL | Qt::Key_BracketRight), this)),
      field_(new QLineEdit(this)),
      fieldProblem_(new SymbolText("exclamationmark.triangle", QString(), Theme::TextStyle::caption,
                                   Theme::DynamicColor(Theme::red), this)),
      today_(new QToolButton(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(spacing);

    title_->setObjectName("dayTitle");
    Theme::applyText(title_, Theme::TextStyle::title2, Theme::Level::primary, QFont::DemiBold);
    // As wide as the widest day's title, so that nothing after it moves from day to day.
    fitTitle();
    title_->installEventFilter(this);
    relative_->setObjectName("dayRelative");
    Theme::applyText(relative_, Theme::TextStyle::caption, Theme::Level::secondary);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(title_);
    titles->addWidget(relative_);

    field_->setObjectName("dayField");
    field_->setFixedWidth(fieldWidth);
    field_->setAccessibleName(tr("Day"));
    field_->setToolTip(tr("Type a date and press Return to go to that day"));
    field_->installEventFilter(this);
    fieldProblem_->setObjectName("dayFieldProblem");
    // On one line beside the field, so that the header keeps its height when it shows.
    fieldProblem_->label()->setWordWrap(false);
    fieldProblem_->hide();

    today_->setObjectName("todayButton");
    today_->setAutoRaise(true);
    today_->setText(tr("Today"));

    // The arrows side by side ahead of the title, so that neither moves as the title's width changes
    // from day to day.
    row_->addWidget(previous_);
    row_->addWidget(next_);
    row_->addLayout(titles);
    row_->addWidget(field_);
    row_->addWidget(fieldProblem_);
    row_->addWidget(today_);
    row_->addStretch(1);

    connect(previous_, &QToolButton::clicked, this, [this] { shift(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { shift(1); });
    connect(today_, &QToolButton::clicked, this, [this] { choose(calendar_.startOfDay(clock_.now())); });
    connect(field_, &QLineEdit::returnPressed, this, &DayNavigator::takeTypedDate);
    connect(field_, &QLineEdit::textEdited, fieldProblem_, &QWidget::hide);
    refresh();
}

void DayNavigator::setDay(ostrel::Time day) {
    day_ = day;
    refresh();
}

void DayNavigator::setTrailing(QWidget* trailing) {
    if (trailing_) {
        row_->removeWidget(trailing_);
        trailing_->deleteLater();
    }
    trailing_ = trailing;
    if (trailing_) {
        row_->addWidget(trailing_);
    }
}

void DayNavigator::shift(int days) {
    if (const auto moved = calendar_.shifted(day_, days, clock_.now())) {
        choose(*moved);
    }
}

void DayNavigator::choose(ostrel::Time day) {
    if (day == day_) {
        refresh(); // the field shows the day in full again, as it was typed or not
        return;
    }
    day_ = day;
    refresh();
    emit dayChosen(day);
}

void DayNavigator::takeTypedDate() {
    if (field_->text().trimmed().isEmpty()) {
        refresh(); // nothing typed: the day shown stays and the field says it again
        return;
    }
    const ostrel::Time now = clock_.now();
    const std::optional<QDate> date = format_.readDate(field_->text(), calendar_.calendarDay(now));
    if (!date) {
        refuseTypedDate(tr("Not a date. Type one like %1.").arg(format_.numericDate(day_)));
        return;
    }
    const ostrel::Time start = calendar_.startOfDay(*date);
    if (start > now) {
        refuseTypedDate(tr("%1 is still to come.").arg(format_.mediumDate(start)));
        return;
    }
    choose(start);
}

void DayNavigator::refuseTypedDate(const QString& why) {
    // The typed text stays, selected, so that it can be mended or typed over.
    fieldProblem_->setText(why);
    fieldProblem_->show();
    field_->selectAll();
}

void DayNavigator::refresh() {
    refreshLabels();
    field_->setText(format_.numericDate(day_));
    fieldProblem_->hide();
}

void DayNavigator::refreshLabels() {
    const ostrel::Time now = clock_.now();
    const bool today = calendar_.isToday(day_, now);
    title_->setText(format_.dayTitle(day_));
    relative_->setText(calendar_.relativeLabel(day_, now));
    next_->setEnabled(!today);
    today_->setVisible(!today);
}

void DayNavigator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshLabels(); // today may have moved on while the navigator was hidden
}

void DayNavigator::fitTitle() {
    // Every day of a leap year: each weekday in each month, with every day of the month.
    constexpr ostrel::Time leapYear = 1'704'110'400; // 2024-01-01 12:00 UTC
    const QFontMetrics metrics(title_->font());
    int widest = 0;
    for (int day = 0; day < 366; ++day) {
        widest = std::max(widest, metrics.horizontalAdvance(format_.dayTitle(leapYear + day * 86'400.0)));
    }
    title_->setFixedWidth(widest);
}

bool DayNavigator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ && event->type() == QEvent::FontChange) {
        fitTitle();
    }
    if (watched == field_) {
        const bool escape = event->type() == QEvent::KeyPress &&
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                            (field_->isModified() || fieldProblem_->isVisible());
        // The field's own menu takes the focus for a moment and gives it back.
        const bool left = event->type() == QEvent::FocusOut &&
                          static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
        if (escape || left) {
            refresh(); // a text not taken gives way to the day shown
            return escape;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesperline
