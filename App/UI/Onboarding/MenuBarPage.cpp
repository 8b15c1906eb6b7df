/*
 * Builds the tour page that shows where the app lives once the tour ends. With a tray, it draws a
 * tray holding the recording glyph and gives three tips about the tray icon. Without one, it draws
 * the sidebar's status block and gives three tips about the main window. `trayAvailable` is read
 * once, in the constructor, and picks the title, the picture, its width and the tips. Below the
 * tips sits a warning with the screen-session hint, shown while the controller reports the screen
 * as not granted and checked again on every `permissionsChanged`.
 */
#include "UI/Onboarding/MenuBarPage.h"

#include "Model/StatusGlyph.h"
#include "Model/StatusTexts.h"
#include "UI/Onboarding/OnboardingController.h"
#include "UI/Onboarding/TourParts.h"
#include "UI/Settings/SymbolText.h"
#include "UI/Shared/PageParts.h"
#include "UI/Shared/RoundedBox.h"
#include "UI/Shared/StatusDot.h"
#include "UI/Shared/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vesperline {

namespace {

// The whole column is held to this width at the left, so long tips wrap instead of stretching
// across the tour window.
constexpr int pageWidth = 540;
// The tray picture's width; the status-block picture takes `statusBlockWidth` instead.
constexpr int illustrationWidth = 440;
// As wide as the sidebar's status block.
constexpr int statusBlockWidth = 220;

// The status glyph of recording in the theme's ink.
class GlyphView final : public QWidget {
  public:
    // Fixed to the glyph's square, so the icon box around it is the glyph plus its margins; the
    // accessible name gives screen readers a name for a picture with no text.
    GlyphView() {
        setFixedSize(StatusGlyph::side, StatusGlyph::side);
        setAccessibleName(QStringLiteral("Vesperline"));
    }

  protected:
    // Antialiasing is set before drawing so the glyph's curves stay smooth at its small size.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        StatusGlyph::draw(painter, StatusGlyph::Variant::recording, Theme::ink);
    }
};

// A tray with the app's icon among the others and the clock.
QWidget* trayPicture() {
    // The leading stretch pushes the symbols, the icon and the clock to the right end of the
    // framed box, where a tray keeps them.
    auto* tray = new RoundedBox(10, {}, true);
    tray->setObjectName("trayIllustration");
    QHBoxLayout* layout = PageParts::row(tray, 16);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->addStretch(1);
    layout->addWidget(new SymbolLabel("wifi", Theme::TextStyle::body, Theme::Level::secondary));
    layout->addWidget(new SymbolLabel("battery.75percent", Theme::TextStyle::body, Theme::Level::secondary));
    // The app's icon gets a small rounded box with a pastel wash behind it, so it stands out among
    // the secondary-level tray symbols.
    auto* icon = new RoundedBox(6, [](const QPalette&) { return QBrush(Theme::pastelWash); });
    // Even 6-pixel margins on every side of the glyph inside its wash.
    PageParts::row(icon, 0)->setContentsMargins(6, 6, 6, 6);
    icon->layout()->addWidget(new GlyphView);
    layout->addWidget(icon);
    QLabel* clock = PageParts::textLabel(Theme::TextStyle::callout, Theme::Level::secondary);
    // Monospaced digits and a fixed time, so the picture is the same on every run instead of
    // showing the real clock.
    clock->setFont(Theme::monospacedFont(Theme::TextStyle::callout));
    clock->setText(QStringLiteral("16:42"));
    layout->addWidget(clock);
    return tray;
}

// The status block at the foot of the main window's sidebar as a desktop without a tray shows it:
// recording, today's count, the pause menu and the menu of the other choices.
QWidget* statusBlockPicture() {
    // Framed like the tray picture, but laid out as two stacked lines instead of one row.
    auto* block = new RoundedBox(10, {}, true);
    block->setObjectName("statusBlockIllustration");
    QVBoxLayout* lines = PageParts::column(block, 8);
    lines->setContentsMargins(12, 10, 12, 10);
    // The first line is built without a parent and added with `addLayout`: the green dot, then the
    // state label taking the spare width.
    QHBoxLayout* status = PageParts::row(nullptr, 6);
    status->addWidget(new StatusDot(Theme::green), 0, Qt::AlignVCenter);
    QLabel* recording = PageParts::textLabel(Theme::TextStyle::caption, Theme::Level::primary, QFont::Medium);
    recording->setText(MenuBarPage::tr("Recording"));
    status->addWidget(recording, 1);
    lines->addLayout(status);
    // On the second line the count takes the spare width (stretch 1), which pushes Pause, its
    // chevron and the gear to the right end.
    QHBoxLayout* controls = PageParts::row(nullptr, 10);
    QLabel* count = PageParts::textLabel(Theme::TextStyle::caption2, Theme::Level::secondary);
    count->setText(MenuBarPage::tr("12 moments today"));
    controls->addWidget(count, 1);
    QLabel* pause = PageParts::textLabel(Theme::TextStyle::caption2, Theme::Level::primary);
    pause->setText(MenuBarPage::tr("Pause"));
    controls->addWidget(pause);
    controls->addWidget(new SymbolLabel("chevron.down", Theme::TextStyle::caption2, Theme::Level::secondary));
    controls->addWidget(new SymbolLabel("gearshape", Theme::TextStyle::callout, Theme::Level::secondary));
    lines->addLayout(controls);
    return block;
}

} // namespace

// A tray that appears or vanishes after construction does not rebuild the page: the branches below
// are chosen once.
MenuBarPage::MenuBarPage(OnboardingController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller),
      // On X11 there is nothing to allow: the screen can be read in an X11 session, and only there.
      screenWarning_(new SymbolText("exclamationmark.triangle", StatusTexts::screenSessionHint(),
                                    Theme::TextStyle::callout, Theme::peach.ink)) {
    const bool tray = controller.trayAvailable();
    auto* page = new QWidget;
    // The content column, later wrapped to `pageWidth` and placed in the outer column.
    QVBoxLayout* layout = PageParts::column(page, 12);
    layout->addWidget(
        TourParts::title(tray ? tr("It lives in your panel's tray") : tr("It lives in its main window")));
    layout->addWidget(TourParts::withWidth(tray ? trayPicture() : statusBlockPicture(),
                                           tray ? illustrationWidth : statusBlockWidth, Qt::AlignLeft));
    layout->addSpacing(4);
    // Each call appends one symbol row, so the order of the calls below is the order on the page.
    auto tip = [&](const char* symbol, const QString& text) {
        layout->addWidget(
            TourParts::symbolRow(symbol, text, Theme::TextStyle::callout, Theme::Level::secondary, 20));
    };
    // Both branches use the same three symbols in the same order; only the texts differ with the
    // tray.
    if (tray) {
        tip("cursorarrow.click",
            tr("Click its icon in the tray to search, pause, forget or open your timeline and journal."));
        tip("desktopcomputer",
            tr("Without a tray on your desktop the icon can't show. Open Vesperline again from your "
               "applications to bring up the main window."));
        tip("questionmark.circle",
            tr("See this tour again any time: How It Works, in the tray icon's menu or Settings → About."));
    } else {
        tip("cursorarrow.click",
            tr("Pause, resume or quit from the status menu at the foot of the main window's sidebar; "
               "search, timeline and journal are listed above it."));
        tip("desktopcomputer",
            tr("Your desktop shows no tray icons, so closing the main window quits Vesperline and "
               "recording stops. Open Vesperline from your applications to start again."));
        tip("questionmark.circle", tr("See this tour again any time: How It Works, in Settings → About."));
    }
    // The warning is a member so `follow` below can show or hide it; it goes after the tips with a
    // small gap.
    screenWarning_->setObjectName("screenWarning");
    layout->addSpacing(4);
    layout->addWidget(screenWarning_);

    // The outer column keeps the page at the top left, with the stretch taking any extra height of
    // the tour window.
    QVBoxLayout* outer = PageParts::column(this, 0);
    outer->addWidget(TourParts::withWidth(page, pageWidth, Qt::AlignLeft));
    outer->addStretch(1);

    // Run once now so the warning starts in the right state, then on each `permissionsChanged`;
    // the connection has this page as its context.
    auto follow = [this] { screenWarning_->setVisible(!controller_.screenGranted()); };
    connect(&controller_, &OnboardingController::permissionsChanged, this, follow);
    follow();
}

} // namespace vesperline
