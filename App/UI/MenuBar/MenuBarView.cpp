/*
 * Builds the tray popover's widget and keeps it in step with the MenuBarController it holds. The
 * constructor stacks the sections top to bottom through the make* helpers, which store the widgets
 * that change later. It then connects `changed` to follow and `deletionChanged` to followDeletion,
 * and runs both once, so the first paint already shows current state. follow rereads every status
 * text, figure and visibility at once. followDeletion touches only the forget confirmation card.
 * contentFactory builds a fresh view, and with it a fresh controller, each time it is called.
 */
#include "UI/MenuBar/MenuBarView.h"

#include "Model/StatusTexts.h"
#include "UI/MenuBar/MenuButton.h"
#include "UI/MenuBar/MenuRow.h"
#include "UI/MenuBar/Metric.h"
#include "UI/Settings/SymbolText.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Shared/AppIconView.h"
#include "UI/Shared/BrandMark.h"
#include "UI/Shared/Card.h"
#include "UI/Shared/Divider.h"
#include "UI/Shared/ElidedLabel.h"
#include "UI/Shared/KeyHint.h"
#include "UI/Shared/PageParts.h"
#include "UI/Shared/RoundedBox.h"
#include "UI/Shared/StatusDot.h"
#include "UI/Shared/SymbolLabel.h"
#include "UI/Theme/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesperline {

namespace {

// The search field's look: a faint rounded field that is one button as a whole.
class FieldButton final : public QAbstractButton {
  public:
    // The visible field is a RoundedBox inside a button that paints nothing itself. The whole
    // field reads as one click target, and its content is whatever widget is passed in.
    explicit FieldButton(QWidget* content) {
        setCursor(Qt::PointingHandCursor);
        QHBoxLayout* layout = PageParts::row(this, 0);
        auto* field = new RoundedBox(9, RoundedBox::level(Theme::Level::quaternary, 0.45));
        // The box ignores the mouse, so presses and releases reach the button beneath it.
        field->setAttribute(Qt::WA_TransparentForMouseEvents);
        QHBoxLayout* inside = PageParts::row(field, 0);
        inside->setContentsMargins(10, 8, 10, 8);
        inside->addWidget(content);
        layout->addWidget(field);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

  protected:
    // Deliberately empty: only the child field is drawn.
    void paintEvent(QPaintEvent*) override {}
    // Any point inside the rectangle counts as a hit, margins included.
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

// The object name is what lets styling and lookups find the button.
QPushButton* smallButton(const QString& title, const QString& name) {
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    button->setFont(Theme::font(Theme::TextStyle::callout));
    return button;
}

} // namespace

// The initializer reads services_.controller, so services_ must be declared before controller_ in
// the class, or the controller would receive uninitialised services.
MenuBarView::MenuBarView(AppModel& model, Services services, std::function<void()> close, QWidget* parent)
    : QWidget(parent), services_(std::move(services)),
      controller_(model, services_.controller, std::move(close)) {
    setFixedWidth(width);
    QVBoxLayout* layout = PageParts::column(this, 12);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(makeHeader());

    skip_ = new SymbolText("info.circle", QString(), Theme::TextStyle::caption, Theme::Level::secondary);
    skip_->setObjectName("skipReason");
    layout->addWidget(skip_);
    lastMoment_ = new QWidget;
    lastMoment_->setObjectName("lastMoment");
    QHBoxLayout* last = PageParts::row(lastMoment_, 6);
    // Starts with no bundle; follow sets it whenever a last moment is shown.
    lastIcon_ = new AppIconView(services_.applications, std::nullopt, 14);
    last->addWidget(lastIcon_);
    lastText_ = new ElidedLabel;
    lastText_->setObjectName("lastMomentText");
    Theme::applyText(lastText_, Theme::TextStyle::caption, Theme::Level::secondary);
    last->addWidget(lastText_, 1);
    layout->addWidget(lastMoment_);

    layout->addWidget(makeStatusBlock());
    layout->addWidget(makeSearchField());
    layout->addWidget(makeFigures());
    finds_ =
        new SymbolText("checkmark.circle", QString(), Theme::TextStyle::caption, Theme::Level::secondary);
    finds_->setObjectName("finds");
    layout->addWidget(finds_);
    layout->addWidget(makePauseRow());
    layout->addWidget(makeConfirmation());
    layout->addWidget(new Divider);
    layout->addWidget(makeNavigation());
    layout->addWidget(new Divider);
    auto* quit = new MenuRow(tr("Quit Vesperline"), "power", QStringLiteral("Ctrl+Q"));
    quit->setObjectName("quit");
    connect(quit, &MenuRow::clicked, &controller_, &MenuBarController::quit);
    layout->addWidget(quit);

    // Connected before the first follow and followDeletion, so no change can fall between the
    // initial read and the subscription.
    connect(&controller_, &MenuBarController::changed, this, &MenuBarView::follow);
    connect(&controller_, &MenuBarController::deletionChanged, this, &MenuBarView::followDeletion);
    follow();
    followDeletion();
}

// The model is captured by reference and the services by copy. The model must therefore outlive
// every view the factory makes, and each call builds a new view.
StatusItem::ContentFactory MenuBarView::contentFactory(AppModel& model, Services services) {
    return [&model, services](std::function<void()> close) -> QWidget* {
        return new MenuBarView(model, services, std::move(close));
    };
}

QWidget* MenuBarView::makeHeader() {
    auto* header = new QWidget;
    QHBoxLayout* row = PageParts::row(header, 10);
    row->addWidget(new BrandMark(30), 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    QVBoxLayout* lines = PageParts::column(texts, 2);
    QLabel* name = PageParts::textLabel(Theme::TextStyle::headline);
    name->setText(QStringLiteral("Vesperline"));
    lines->addWidget(name);
    auto* statusLine = new QWidget;
    QHBoxLayout* statusRow = PageParts::row(statusLine, 6);
    dot_ = new StatusDot;
    dot_->setObjectName("statusDot");
    statusRow->addWidget(dot_, 0, Qt::AlignVCenter);
    status_ = new ElidedLabel;
    status_->setObjectName("statusText");
    Theme::applyText(status_, Theme::TextStyle::caption, Theme::Level::secondary);
    statusRow->addWidget(status_, 1);
    lines->addWidget(statusLine);
    row->addWidget(texts, 1);
    return header;
}

// Holds the permission card and the finish-setup button together. follow hides the whole block
// when neither shows, so the column leaves no spacing for an empty block.
QWidget* MenuBarView::makeStatusBlock() {
    auto* block = new QWidget;
    QVBoxLayout* column = PageParts::column(block, 0);

    auto* permission = new QWidget;
    QVBoxLayout* lines = PageParts::column(permission, 8);
    QLabel* needs =
        PageParts::textLabel(Theme::TextStyle::callout, Theme::Level::primary, std::nullopt, true);
    needs->setText(tr("Vesperline needs to read this session's screen to remember it."));
    lines->addWidget(needs);
    QLabel* hint =
        PageParts::textLabel(Theme::TextStyle::caption, Theme::Level::secondary, std::nullopt, true);
    hint->setText(StatusTexts::screenSessionHint());
    lines->addWidget(hint);
    permissionCard_ = new Card(permission, 12);
    permissionCard_->setObjectName("permissionCard");
    column->addWidget(permissionCard_);

    finishSetup_ = new QPushButton(tr("Finish setup"));
    finishSetup_->setObjectName("finishSetup");
    finishSetup_->setDefault(true);
    connect(finishSetup_, &QPushButton::clicked, &controller_, &MenuBarController::finishSetup);
    // Six pixels taller than its natural height.
    finishSetup_->setMinimumHeight(finishSetup_->sizeHint().height() + 6);
    column->addWidget(finishSetup_);
    return block;
}

QWidget* MenuBarView::makeSearchField() {
    auto* content = new QWidget;
    QHBoxLayout* row = PageParts::row(content, 8);
    row->addWidget(new SymbolLabel("magnifyingglass", Theme::TextStyle::body, Theme::Level::secondary));
    QLabel* prompt = PageParts::textLabel(Theme::TextStyle::body, Theme::Level::secondary);
    prompt->setText(tr("Search your memory…"));
    row->addWidget(prompt);
    row->addStretch(1);
    // An empty slot; follow puts the shortcut's key hint into it and replaces that hint only when
    // the text changes.
    keyHintSlot_ = new QWidget;
    PageParts::row(keyHintSlot_, 0);
    row->addWidget(keyHintSlot_);
    auto* field = new FieldButton(content);
    field->setObjectName("searchField");
    field->setAccessibleName(tr("Search your memory…"));
    // A click anywhere in the field opens quick search, which closes the popover first.
    connect(field, &QAbstractButton::clicked, &controller_, &MenuBarController::openQuickSearch);
    return field;
}

QWidget* MenuBarView::makeFigures() {
    auto* figures = new QWidget;
    QHBoxLayout* row = PageParts::row(figures, 8);
    // All three start empty; follow fills values and, for energy, may swap the icon and caption.
    moments_ = new Metric("camera.viewfinder", QString(), tr("moments"));
    moments_->setObjectName("momentsMetric");
    disk_ = new Metric("internaldrive", QString(), tr("on disk"));
    disk_->setObjectName("diskMetric");
    energy_ = new Metric("bolt", QString(), tr("energy today"));
    energy_->setObjectName("energyMetric");
    for (Metric* metric : {moments_, disk_, energy_}) {
        row->addWidget(metric, 1);
    }
    return figures;
}

QWidget* MenuBarView::makePauseRow() {
    auto* pauseRow = new QWidget;
    QHBoxLayout* row = PageParts::row(pauseRow, 8);
    resume_ = new QPushButton(Symbols::icon("play.fill"), tr("Resume"));
    resume_->setObjectName("resume");
    resume_->setDefault(true);
    resume_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(resume_, &QPushButton::clicked, &controller_, &MenuBarController::resume);
    row->addWidget(resume_, 1);
    // Moves each action into a MenuButton item. A separator's empty action stays empty.
    auto items = [](std::vector<MenuBarController::MenuItem> entries) {
        std::vector<MenuButton::Item> converted;
        for (auto& entry : entries) {
            converted.push_back({entry.title, std::move(entry.action)});
        }
        return converted;
    };
    // Both menus are built once, at construction; their actions call into this view's controller.
    pause_ = new MenuButton(tr("Pause"), "pause.fill", items(controller_.pauseItems()));
    pause_->setObjectName("pause");
    row->addWidget(pause_, 1);
    auto* forget = new MenuButton(tr("Forget"), "trash", items(controller_.forgetItems()));
    forget->setObjectName("forget");
    row->addWidget(forget, 1);
    return pauseRow;
}

QWidget* MenuBarView::makeConfirmation() {
    auto* content = new QWidget;
    QVBoxLayout* lines = PageParts::column(content, 8);
    question_ = PageParts::textLabel(Theme::TextStyle::callout, Theme::Level::primary, std::nullopt, true);
    question_->setObjectName("question");
    lines->addWidget(question_);
    auto* buttons = new QWidget;
    QHBoxLayout* row = PageParts::row(buttons, 8);
    QPushButton* cancel = smallButton(tr("Cancel"), "cancelDeletion");
    // Cancel withdraws the request; followDeletion then hides the card.
    connect(cancel, &QPushButton::clicked, &controller_,
            [this] { controller_.requestDeletion(std::nullopt); });
    row->addWidget(cancel);
    row->addStretch(1);
    spinner_ = new ActivityIndicator(14);
    spinner_->setObjectName("deletionSpinner");
    row->addWidget(spinner_);
    delete_ = smallButton(tr("Delete"), "confirmDeletion");
    QPalette destructive = delete_->palette();
    // Red button text marks Delete as destructive.
    destructive.setColor(QPalette::ButtonText, Theme::red);
    delete_->setPalette(destructive);
    connect(delete_, &QPushButton::clicked, &controller_, &MenuBarController::confirmDeletion);
    row->addWidget(delete_);
    lines->addWidget(buttons);
    // The card itself is returned, so the card is what followDeletion shows and hides.
    confirmation_ = new Card(content, 10);
    confirmation_->setObjectName("confirmation");
    return confirmation_;
}

QWidget* MenuBarView::makeNavigation() {
    auto* navigation = new QWidget;
    QVBoxLayout* rows = PageParts::column(navigation, 2);
    // Captures by reference and is used only while this function runs.
    auto add = [&](const QString& title, const char* symbol, const std::optional<QString>& shortcut,
                   const char* name, std::function<void()> action) {
        auto* row = new MenuRow(title, symbol, shortcut);
        row->setObjectName(name);
        connect(row, &MenuRow::clicked, &controller_, std::move(action));
        rows->addWidget(row);
    };
    using Section = AppModel::Section;
    // "Open Vesperline" lands on the search section.
    add(tr("Open Vesperline"), "rectangle.stack", std::nullopt, "openVesperline",
        [this] { controller_.openSection(Section::search); });
    add(tr("Timeline"), "clock.arrow.circlepath", std::nullopt, "openTimeline",
        [this] { controller_.openSection(Section::timeline); });
    add(tr("Today's journal"), "calendar.day.timeline.left", std::nullopt, "openJournal",
        [this] { controller_.openSection(Section::journal); });
    // Restarts the tour from the beginning, whereas Finish setup passes false and resumes it.
    add(tr("How It Works"), "questionmark.circle", std::nullopt, "howItWorks",
        [this] { controller_.showTour(true); });
    add(tr("Settings…"), "gearshape", QStringLiteral("Ctrl+,"), "openSettings",
        [this] { controller_.openSettings(); });
    return navigation;
}

// Rereads every value on each call, so any signal routed to `changed` refreshes all of it.
void MenuBarView::follow() {
    const AppModel& model = controller_.model();
    dot_->setColor(MenuBarController::dotColor(model.status(), model.savingIssue()));
    dot_->setPulsing(MenuBarController::dotPulses(model.status(), model.savingIssue()));
    status_->setText(controller_.statusText());

    const std::optional<QString> skip = controller_.skipText();
    skip_->setVisible(skip.has_value());
    skip_->setText(skip.value_or(QString()));
    const std::optional<QString> last = controller_.lastMomentText();
    lastMoment_->setVisible(last.has_value());
    if (last) {
        // Dereferencing lastSaved is safe here: lastMomentText returns text only when a last saved
        // frame exists.
        lastIcon_->setBundleID(model.lastSaved()->appBundleID);
        lastText_->setText(*last);
    }

    permissionCard_->setVisible(controller_.showsPermissionCard());
    finishSetup_->setVisible(controller_.showsFinishSetup());
    // The parent is the status block built in makeStatusBlock.
    permissionCard_->parentWidget()->setVisible(controller_.showsPermissionCard() ||
                                                controller_.showsFinishSetup());

    const std::optional<QString> hint = controller_.shortcutHint();
    // Rebuilds only when the text changes. The old hint is deleted (a null pointer is fine) and
    // the new one is added to the slot's layout, avoiding widget churn on every follow.
    if (hint != keyHintText_) {
        keyHintText_ = hint;
        delete keyHint_;
        keyHint_ = hint ? makeKeyHint(*hint, Theme::Level::tertiary) : nullptr;
        if (keyHint_) {
            keyHint_->setObjectName("shortcutHint");
            keyHintSlot_->layout()->addWidget(keyHint_);
        }
    }
    keyHintSlot_->setVisible(hint.has_value());

    moments_->setValue("camera.viewfinder", controller_.momentsValue(), tr("moments"));
    disk_->setValue("internaldrive", controller_.diskValue(), tr("on disk"));
    // With a known battery, the tile switches to the battery icon and caption and shows a share of
    // capacity.
    if (controller_.energyTile() == MenuBarController::EnergyTile::battery) {
        energy_->setValue("battery.75percent", controller_.energyValue(), tr("battery today"));
    } else {
        energy_->setValue("bolt", controller_.energyValue(), tr("energy today"));
    }
    const std::optional<QString> finds = controller_.findsText();
    finds_->setVisible(finds.has_value());
    finds_->setText(finds.value_or(QString()));

    // Resume and Pause take turns in the same row. Pause stays disabled until onboarding is
    // completed.
    const bool paused = controller_.paused();
    resume_->setVisible(paused);
    pause_->setVisible(!paused);
    pause_->setEnabled(controller_.pauseEnabled());
}

// The question is set even while the card is hidden. While a deletion runs, the spinner shows and
// Delete is disabled, which matches confirmDeletion ignoring repeats.
void MenuBarView::followDeletion() {
    const auto& pending = controller_.pendingDeletion();
    confirmation_->setVisible(pending.has_value());
    question_->setText(controller_.question());
    spinner_->setVisible(controller_.deleting());
    delete_->setEnabled(!controller_.deleting());
}

} // namespace vesperline
