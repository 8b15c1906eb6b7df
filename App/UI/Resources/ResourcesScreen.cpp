/*
 * Builds the resources screen as a scrolling page of cards and keeps it in step with its
 * controller. The constructor first builds each card with the make methods, which keep pointers to
 * the labels and controls that change. Only then does it connect the controller's signals and call
 * render, renderChart and drawButtonSymbols, because all three use those pointers. render copies
 * the controller's texts and figures into the stored widgets, while renderChart builds a new chart
 * for the week and swaps it into the view. Showing and hiding the screen tell the controller
 * through setShown, and a palette change redraws the colour-dependent parts.
 */
#include "UI/Resources/ResourcesScreen.h"

#include "UI/Resources/AdaptiveGridLayout.h"
#include "UI/Resources/ResourcesController.h"
#include "UI/Resources/StorageBar.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Shared/BrandMark.h"
#include "UI/Shared/Card.h"
#include "UI/Shared/ChartStyle.h"
#include "UI/Shared/PageParts.h"
#include "UI/Shared/SymbolLabel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace vesperline {

using PageParts::column;
using PageParts::row;
using PageParts::textLabel;

namespace {

constexpr double brandMarkSize = 44;
constexpr int statCardMinimumWidth = 220;
constexpr int statGridSpacing = 12;
constexpr double statValuePoints = 26;
constexpr int chartHeight = 160;
constexpr int legendSwatchSide = 10;
constexpr double legendSwatchRadius = 2;
constexpr int smallIndicatorSide = 14;
// The most lines of energy saving there can be.
constexpr int energyLineCount = 5;

// The small square of colour before a legend's label.
class LegendSwatch final : public QWidget {
  public:
    // The swatch never resizes, so every legend item starts with a square of the same side.
    explicit LegendSwatch(const QColor& color) : color_(color) {
        setFixedSize(legendSwatchSide, legendSwatchSide);
    }

  protected:
    // Fills a rounded path with antialiasing instead of drawing a plain rectangle, so the corners
    // of the small square stay smooth.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), legendSwatchRadius, legendSwatchRadius);
        painter.fillPath(square, color_);
    }

  private:
    QColor color_;
};

// A legend item: swatch, label and size; returns the size's label.
QLabel* addLegendItem(QHBoxLayout* legend, const QColor& color, const QString& title, const QString& name) {
    auto* item = new QWidget;
    QHBoxLayout* layout = row(item, 6);
    layout->addWidget(new LegendSwatch(color));
    QLabel* label = textLabel(Theme::TextStyle::caption);
    label->setText(title);
    layout->addWidget(label);
    // Left empty here; render fills it through the pointer this function returns.
    QLabel* size = textLabel(Theme::TextStyle::caption, Theme::Level::primary, QFont::DemiBold);
    size->setObjectName(name);
    layout->addWidget(size);
    legend->addWidget(item);
    return size;
}

// The fixed size policy keeps the button at its size hint, so it never stretches to fill its row.
QPushButton* smallButton(const QString& title, const QString& name) {
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    Theme::applyText(button, Theme::TextStyle::subheadline);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

ResourcesScreen::ResourcesScreen(ResourcesController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    // As the screen's child, the controller is destroyed with the screen.
    controller_->setParent(this);

    auto* page = new QWidget;
    page->setObjectName("resourcesPage");
    QVBoxLayout* stack = column(page, Theme::pageSpacing);
    stack->setContentsMargins(Theme::pagePadding, Theme::pagePadding, Theme::pagePadding, Theme::pagePadding);
    stack->addWidget(makeHeaderCard());
    stack->addWidget(makeStatGrid());
    stack->addWidget(makeChartCard());
    stack->addWidget(makeStorageCard());
    stack->addWidget(makeEnergyCard());
    stack->addStretch();

    // The page's height follows its width (wrapped texts, the grid of cards): the scroll area asks it
    // for the height at the width it has, not for the tall minimum of its narrowest width.
    page->setMinimumHeight(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName("resourcesScroll");
    scroll->setWidget(page);
    // The page is resized to the viewport's width, and with the horizontal bar off, wide content
    // wraps or reflows instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QVBoxLayout* layout = column(this, 0);
    layout->addWidget(scroll);

    // changed refreshes every text on the page, while weekChanged rebuilds only the chart.
    connect(controller_, &ResourcesController::changed, this, &ResourcesScreen::render);
    connect(controller_, &ResourcesController::weekChanged, this, &ResourcesScreen::renderChart);
    // The first fill happens here so the page is complete before the controller emits anything;
    // drawButtonSymbols needs tidyUp_, which makeStorageCard has already created.
    render();
    renderChart();
    drawButtonSymbols();
}

QWidget* ResourcesScreen::makeHeaderCard() {
    auto* content = new QWidget;
    QHBoxLayout* layout = row(content, 14);
    layout->addWidget(new BrandMark(brandMarkSize), 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    QVBoxLayout* lines = column(texts, 4);
    summary_ = textLabel(Theme::TextStyle::title3, Theme::Level::primary, QFont::DemiBold, true);
    summary_->setObjectName("summary");
    footnote_ = textLabel(Theme::TextStyle::caption, Theme::Level::secondary, std::nullopt, true);
    footnote_->setObjectName("footnote");
    lines->addWidget(summary_);
    lines->addWidget(footnote_);
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    return new Card(content);
}

QWidget* ResourcesScreen::makeStatGrid() {
    auto* grid = new QWidget;
    grid->setObjectName("statGrid");
    // The grid is given the card minimum width and the same spacing in both directions; the four
    // cards below are its items.
    auto* layout = new AdaptiveGridLayout(statCardMinimumWidth, statGridSpacing, statGridSpacing, grid);
    // Read once here only for the symbols, which render never updates; titles, values and details
    // are set by render.
    const std::array<ResourcesTexts::StatCard, 4> cards = controller_->statCards();
    // The name at index i labels the card the controller returns at index i, so this order must
    // follow the controller's card order.
    const char* names[] = {"battery", "processor", "disk", "moments"};
    for (std::size_t i = 0; i < cards.size(); ++i) {
        auto* content = new QWidget;
        QVBoxLayout* lines = column(content, 6);
        auto* title = new QWidget;
        QHBoxLayout* titleRow = row(title, 5);
        titleRow->addWidget(
            new SymbolLabel(cards[i].symbol, Theme::TextStyle::callout, Theme::Level::secondary));
        QLabel* titleText = textLabel(Theme::TextStyle::callout, Theme::Level::secondary);
        titleRow->addWidget(titleText);
        titleRow->addStretch();
        // Sized outside the text styles, so it takes its font once rather than following a style.
        auto* value = new QLabel;
        value->setTextFormat(Qt::PlainText);
        value->setFont(Theme::font(statValuePoints, QFont::DemiBold));
        QLabel* detail = textLabel(Theme::TextStyle::caption, Theme::Level::secondary, std::nullopt, true);
        // A long detail is held to two lines of its own font rather than making its card taller.
        detail->setMaximumHeight(2 * detail->fontMetrics().lineSpacing());
        const QString name = QString::fromLatin1(names[i]);
        titleText->setObjectName(name + "Title");
        value->setObjectName(name + "Value");
        detail->setObjectName(name + "Detail");
        lines->addWidget(title);
        lines->addWidget(value);
        lines->addWidget(detail);
        auto* card = new Card(content);
        card->setObjectName(name + "Card");
        layout->addWidget(card);
        // Stored at the same index that render reads, pairing each set of labels with the
        // controller's card.
        statCards_[i] = {titleText, value, detail};
    }
    return grid;
}

QWidget* ResourcesScreen::makeChartCard() {
    auto* content = new QWidget;
    QVBoxLayout* lines = column(content, 10);
    QLabel* heading = textLabel(Theme::TextStyle::headline);
    heading->setText(tr("Last 7 days"));
    lines->addWidget(heading);
    // Hidden or shown by renderChart, always the opposite of the chart view.
    noData_ = textLabel(Theme::TextStyle::body, Theme::Level::secondary);
    noData_->setObjectName("noData");
    noData_->setText(tr("No data yet."));
    lines->addWidget(noData_);
    chart_ = new QChartView;
    chart_->setObjectName("energyChart");
    // A fixed height, so the chart card keeps one height whatever the chart holds.
    chart_->setFixedHeight(chartHeight);
    chart_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); // the card takes no more height
    ChartStyle::prepareView(chart_);
    lines->addWidget(chart_);
    return new Card(content);
}

QWidget* ResourcesScreen::makeStorageCard() {
    auto* content = new QWidget;
    QVBoxLayout* lines = column(content, 10);

    auto* titleRow = new QWidget;
    QHBoxLayout* title = row(titleRow, 8);
    QLabel* heading = textLabel(Theme::TextStyle::headline);
    heading->setText(tr("Storage"));
    title->addWidget(heading);
    title->addStretch();
    QPushButton* showFolder = smallButton(tr("Show in File Manager"), "showDataFolder");
    // The screen only forwards the click; the controller opens the folder.
    connect(showFolder, &QPushButton::clicked, controller_, &ResourcesController::showDataFolder);
    title->addWidget(showFolder);
    lines->addWidget(titleRow);

    storageBar_ = new StorageBar;
    storageBar_->setObjectName("storageBar");
    lines->addWidget(storageBar_);
    storageUsage_ = textLabel(Theme::TextStyle::caption, Theme::Level::secondary);
    storageUsage_->setObjectName("storageUsage");
    lines->addWidget(storageUsage_);

    auto* legendRow = new QWidget;
    QHBoxLayout* legend = row(legendRow, 16);
    // The returned size labels stay empty until render sets the controller's video and text sizes.
    videoSize_ = addLegendItem(legend, Theme::sky.pastel, tr("Screen video"), "videoSize");
    textSize_ = addLegendItem(legend, Theme::peach.pastel, tr("Text & index"), "textSize");
    legend->addStretch();
    storageCounts_ = textLabel(Theme::TextStyle::caption, Theme::Level::secondary);
    storageCounts_->setObjectName("storageCounts");
    legend->addWidget(storageCounts_);
    lines->addWidget(legendRow);

    oldestMemory_ = textLabel(Theme::TextStyle::caption, Theme::Level::secondary);
    oldestMemory_->setObjectName("oldestMemory");
    lines->addWidget(oldestMemory_);

    auto* maintenanceRow = new QWidget;
    QHBoxLayout* maintenance = row(maintenanceRow, 8);
    tidyUp_ = smallButton(tr("Tidy up now"), "tidyUp");
    connect(tidyUp_, &QPushButton::clicked, controller_, &ResourcesController::tidyUp);
    maintenance->addWidget(tidyUp_);
    // Visible only while the controller reports maintenance running, as render sets it.
    maintenanceIndicator_ = new ActivityIndicator(smallIndicatorSide);
    maintenanceIndicator_->setObjectName("maintenanceIndicator");
    maintenance->addWidget(maintenanceIndicator_);
    maintenance->addStretch();
    ocrBacklog_ = textLabel(Theme::TextStyle::caption, Theme::Level::secondary);
    ocrBacklog_->setObjectName("ocrBacklog");
    maintenance->addWidget(ocrBacklog_);
    lines->addWidget(maintenanceRow);
    // Hidden by render whenever there is no hold to explain.
    retentionHeldBack_ = textLabel(Theme::TextStyle::caption, Theme::Level::secondary, std::nullopt, true);
    retentionHeldBack_->setObjectName("retentionHeldBack");
    lines->addWidget(retentionHeldBack_);
    return new Card(content);
}

QWidget* ResourcesScreen::makeEnergyCard() {
    auto* content = new QWidget;
    QVBoxLayout* lines = column(content, 8);
    QLabel* heading = textLabel(Theme::TextStyle::headline);
    heading->setText(tr("How Vesperline saves energy right now"));
    lines->addWidget(heading);
    // All five rows are built once; render hides the rows the current list does not fill.
    for (int i = 0; i < energyLineCount; ++i) {
        auto* line = new QWidget;
        QHBoxLayout* layout = row(line, 8);
        layout->addWidget(new SymbolLabel("leaf.fill", Theme::TextStyle::caption, Theme::green), 0,
                          Qt::AlignTop);
        QLabel* text = textLabel(Theme::TextStyle::callout, Theme::Level::primary, std::nullopt, true);
        // Object names run from energyLine0 to energyLine4.
        text->setObjectName(QStringLiteral("energyLine%1").arg(i));
        layout->addWidget(text, 1);
        lines->addWidget(line);
        energyLines_.push_back({line, text});
    }
    return new Card(content);
}

void ResourcesScreen::drawButtonSymbols() {
    // In the button's own text colour, which follows the appearance.
    const int side = QFontMetrics(tidyUp_->font()).ascent();
    // The colour is baked into the pixmap at the widget's device pixel ratio, so a palette change
    // needs a new pixmap; changeEvent calls this method again for that.
    tidyUp_->setIcon(
        QIcon(Symbols::pixmap("arrow.triangle.2.circlepath", side,
                              tidyUp_->palette().color(QPalette::ButtonText), devicePixelRatioF())));
    tidyUp_->setIconSize(QSize(side, side));
}

void ResourcesScreen::render() {
    summary_->setText(controller_->summary());
    footnote_->setText(controller_->footnote());

    // Four cards, in the same order as statCards_ was built in makeStatGrid.
    const std::array<ResourcesTexts::StatCard, 4> cards = controller_->statCards();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        statCards_[i].title->setText(cards[i].title);
        statCards_[i].value->setText(cards[i].value);
        statCards_[i].detail->setText(cards[i].detail);
    }

    const ostrel::StorageBreakdown& storage = controller_->storage();
    // The bar gets the segment bytes, the database bytes and the limit in GB, read from the same
    // breakdown the texts use.
    storageBar_->setFigures(storage.segmentBytes, storage.databaseBytes, controller_->diskCapGB());
    storageUsage_->setText(controller_->storageUsage());
    videoSize_->setText(controller_->videoSize());
    textSize_->setText(controller_->textSize());
    storageCounts_->setText(controller_->storageCounts());
    const std::optional<QString> oldest = controller_->oldestMemory();
    // Each optional text below is cleared and its label hidden when absent, so no stale text or
    // empty line remains.
    oldestMemory_->setText(oldest.value_or(QString()));
    oldestMemory_->setVisible(oldest.has_value());
    const bool running = controller_->maintenanceRunning();
    // Disabled while maintenance runs, so a second tidy-up cannot start from here.
    tidyUp_->setEnabled(!running);
    maintenanceIndicator_->setVisible(running);
    const std::optional<QString> backlog = controller_->ocrBacklog();
    ocrBacklog_->setText(backlog.value_or(QString()));
    ocrBacklog_->setVisible(backlog.has_value());
    const std::optional<QString> heldBack = controller_->retentionHeldBack();
    retentionHeldBack_->setText(heldBack.value_or(QString()));
    retentionHeldBack_->setVisible(heldBack.has_value());

    const QStringList energy = controller_->energySavingLines();
    // Walks the five built rows, not the list. For example, with four lines rows 0 to 3 show them
    // and row 4 is cleared and hidden; lines past the fifth have no row.
    for (std::size_t i = 0; i < energyLines_.size(); ++i) {
        const bool shown = static_cast<qsizetype>(i) < energy.size();
        energyLines_[i].text->setText(shown ? energy[static_cast<qsizetype>(i)] : QString());
        energyLines_[i].row->setVisible(shown);
    }
}

void ResourcesScreen::renderChart() {
    // The chart is rebuilt even with no bars, giving an empty series behind the hidden view.
    const std::vector<ResourcesController::EnergyBar> bars = controller_->energyBars();
    noData_->setVisible(bars.empty());
    chart_->setVisible(!bars.empty());

    QChart* chart = ChartStyle::plainChart();

    // One set per day with its value at its own place: stacked, each bar is one day in its own hue.
    auto* series = new QStackedBarSeries;
    QStringList categories;
    double highest = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Each set holds one value per day, with only its own day nonzero. For example, with three
        // days the second set is {0, wh, 0}, so each stacked column has a single visible segment
        // and can take its own day's colour.
        auto* set = new QBarSet(bars[i].label);
        for (std::size_t j = 0; j < bars.size(); ++j) {
            *set << (i == j ? bars[i].wattHours : 0.0);
        }
        // The hue wraps around the palette. For example, with six hues a day of hue 8 takes index
        // 2.
        set->setBrush(Theme::colorGradient(
            Theme::hues[static_cast<std::size_t>(bars[i].hue) % Theme::hues.size()].pastel));
        set->setPen(Qt::NoPen);
        series->append(set);
        categories << bars[i].label;
        highest = std::max(highest, bars[i].wattHours);
    }
    chart->addSeries(series);

    auto* days = new QBarCategoryAxis;
    days->append(categories);
    ChartStyle::styleAxis(days, palette());
    days->setGridLineVisible(false);
    auto* energy = new QValueAxis;
    energy->setTitleText(tr("Energy (Wh)"));
    ChartStyle::styleAxis(energy, palette());
    // With no bars or only zero energy, the axis still gets the range 0 to 1 instead of an empty
    // range.
    energy->setRange(0, highest > 0 ? highest : 1);
    // Widens the range to values that give round tick steps.
    energy->applyNiceNumbers();
    chart->addAxis(days, Qt::AlignBottom);
    chart->addAxis(energy, Qt::AlignLeft);
    series->attachAxis(days);
    series->attachAxis(energy);

    // The view releases its old chart when given a new one, so the old chart is deleted here,
    // after the swap, once the view no longer holds it.
    QChart* previous = chart_->chart();
    chart_->setChart(chart);
    delete previous;
}

void ResourcesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show and hide events come from the window system, such as minimizing the window;
    // only the screen itself being shown or hidden changes the controller's state.
    if (!event->spontaneous()) {
        controller_->setShown(true);
    }
}

void ResourcesScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Mirrors showEvent, so setShown(false) pairs with each setShown(true) from a non-spontaneous
    // show.
    if (!event->spontaneous()) {
        controller_->setShown(false);
    }
}

void ResourcesScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        renderChart(); // the chart's axes take the palette's colours when drawn
        // The tidy-up icon carries the old text colour in its pixmap and must be drawn again.
        drawButtonSymbols();
    }
}

} // namespace vesperline
