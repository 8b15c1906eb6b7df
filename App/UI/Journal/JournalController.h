#pragma once

#include "AI/AIService.h"
#include "Rules/WorkLog.h"
#include "Runtime/SystemClock.h"
#include "Store/Format.h"
#include "UI/Shared/DayNavigation.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <unicode/timezone.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesperline {

class AppSettings;
class StoreHub;

// What the journal shows and does for one local day: the day's work log, its summary (the one stored
// for the day, else the plain text made without the model), the stat tiles, and the summary the
// language model writes, by itself for a past day of more than ten minutes or when the user asks.
// Model summaries of past days are stored; today's is kept by the controller, until the day's active
// time has grown by more than `staleSummarySeconds` beyond what it was written from.
//
// Loading: showing the screen and each change of the day read the day's activity and stored summary
// on the hub's read queue; an answer for a day no longer shown, or one that arrives after the screen
// was hidden, is dropped. The previous day's content stays until the new day's arrives.
//
// Summaries wait their turn: at most `concurrentSummaries` are asked of the model at once, the shown
// day's first, then the others in the order they were asked for. A day whose summary is being written
// or waits its turn is not asked for again; leaving the day or the screen does not end it, and its
// answer shows when the user comes back to the day. Once the model has been asked its answer is
// stored when it arrives, for the day it was asked for, even when the journal is gone by then.
// Deleted moments (`momentsRemoved`) end the summaries not asked yet and drop every answer written
// from what was deleted. Main thread only.
class JournalController final : public QObject {
    Q_OBJECT

  public:
    // Where the journal takes the user; both return at once.
    struct Navigation {
        // Shows the timeline at this moment.
        std::function<void(ostrel::Time)> openTimelineAt;
        // Opens the search screen with this text.
        std::function<void(const QString&)> openSearch;
    };

    // What ends the summary card's heading.
    enum class SummaryControl { progress, button, none };

    struct StatTile {
        QString title;
        QString symbol;
        QString value;
        QString name; // the tile's object name
        bool operator==(const StatTile&) const = default;
    };

    // A summarized day needs more active time than this, in seconds.
    static constexpr double automaticSummarySeconds = 600;
    // Window titles given to the model with the day's facts.
    static constexpr std::int64_t summaryTitles = 40;
    // Summaries asked of the model at once; the others wait their turn.
    static constexpr std::size_t concurrentSummaries = 1;
    // Today's model summary is kept until the day's active time grows by more than this, in seconds.
    static constexpr double staleSummarySeconds = 600;

    // Everything given must outlive the controller. Shows today; loads once shown.
    JournalController(StoreHub& hub, const AppSettings& settings, AIService& ai, Navigation navigation,
                      const Format& format = Format::current(), const ostrel::Clock& clock = systemClock(),
                      QObject* parent = nullptr);

    // ---- The screen's state ------------------------------------------------------------------
    // The start of the shown day.
    ostrel::Time day() const { return day_; }
    bool showsToday() const;
    // The loaded work log: none until the first load has finished, then the last loaded day's.
    const std::optional<ostrel::WorkLog>& log() const { return log_; }
    // Whether the loaded day has any active time, so its content is drawn.
    bool hasActivity() const;
    // The summary to show, and where it came from: "ai" (the model wrote it) or "template".
    const std::optional<QString>& summary() const { return summary_; }
    const std::optional<QString>& summarySource() const { return summarySource_; }
    // Whether the shown day's summary is being made or waits its turn.
    bool generating() const;

    // ---- What the screen shows ----------------------------------------------------------------
    // The summary, else the plain text of the loaded day.
    QString summaryText() const;
    bool showsModelBadge() const;
    SummaryControl summaryControl() const;
    // "Rewrite" once the model has written the summary, else "Summarize with AI".
    QString summarizeTitle() const;
    // Active time, day span (with both ends known), top app (with any app), projects.
    std::vector<StatTile> statTiles() const;
    // The length of `seconds` along a bar of the day's whole active time, from 0 to 1.
    double share(double seconds) const;

    // ---- From the host and the user -----------------------------------------------------------
    void setShown(bool shown);
    // Shows the local day that holds `time`.
    void setDay(ostrel::Time time);
    // Makes a new summary of the loaded day, unless one is being made.
    void summarize();
    // Moments were deleted or the memory erased: summaries not asked yet end, answers made from what
    // was deleted are dropped (neither shown, kept nor stored), and the shown day is read again.
    void momentsRemoved();
    // Opens the timeline at half past `hour` (clamped to 0...23) of the shown day.
    void openHour(int hour);
    // Searches for the project's name as one phrase.
    void openProject(const ostrel::WorkLogEntry& project);

  signals:
    void dayChanged(ostrel::Time day);
    // `log` was replaced; the summary changes with it.
    void logChanged();
    // The summary, its source, whether one is being made, or whether the model can be used changed.
    void summaryChanged();

  private:
    struct Loaded;
    // One summary being made, or waiting its turn.
    struct Run {
        std::uint64_t id = 0;
        ostrel::Time day = 0;
        ostrel::WorkLog log;
        bool started = false; // its titles are read and the model asked
    };
    // Today's summary as the model wrote it.
    struct KeptSummary {
        ostrel::Time day = 0;
        QString text;
        double activeSeconds = 0; // the active time it was written from
    };

    void load();
    void take(const Loaded& loaded);
    void startSummary(const ostrel::WorkLog& log);
    // Starts the next summaries waiting their turn, as long as fewer than allowed are under way.
    void startWaiting();
    void readTitles(std::uint64_t id);
    void askModel(std::uint64_t run, const std::vector<ostrel::MemoryStore::TitleCount>& titles);
    void showSummary(std::uint64_t run, const AIService::Summary& summary);
    Run* findRun(std::uint64_t id);
    bool hasRun(ostrel::Time day) const;
    void endRun(std::uint64_t id);
    bool modelAvailable() const;

    StoreHub& hub_;
    const AppSettings& settings_;
    AIService& ai_;
    Navigation navigation_;
    const Format& format_;
    const ostrel::Clock& clock_;
    DayNavigation calendar_;
    std::unique_ptr<icu::TimeZone> zone_;

    ostrel::Time day_;
    bool shown_ = false;
    std::optional<ostrel::WorkLog> log_;
    std::optional<QString> summary_;
    std::optional<QString> summarySource_;
    std::optional<KeptSummary> kept_;
    // In the order they were asked for.
    std::vector<Run> runs_;
    std::uint64_t nextRun_ = 0;
    // Bumped whenever a load under way stops counting, so its late answer is recognised and dropped.
    std::uint64_t generation_ = 0;
};

} // namespace vesperline
