/*
 * Writes the day's summary on a worker thread. summarizeNow asks the model only while it is
 * usable, the future is not cancelled and the service is not closing. modelSummary lays out the
 * log and window titles as facts and throws UnusableSummary for a cut or empty reply. Every other
 * way out than a usable model reply returns fallbackSummary, labelled "template" and led by the
 * reason when there is one.
 */
#include "AI/AIService.h"

#include "AI/ModelFailureText.h"
#include "AI/ModelReply.h"

#include "Runtime/Log.h"
#include "Support/Graphemes.h"

#include <algorithm>

namespace vesperline {

namespace {

constexpr std::size_t modelApps = 8;
constexpr std::size_t modelProjects = 8;
constexpr std::size_t modelTitles = 25;
constexpr std::size_t titleCharacters = 80;
// The number of apps and of projects named in the plain fallback sentences.
constexpr std::size_t fallbackEntries = 3;

// The model wrote nothing but its reasoning, or stopped at the token bound: no summary to keep.
struct UnusableSummary {};

// The first `count` entries as "name<open>duration<close>".
QStringList entries(const std::vector<ostrel::WorkLogEntry>& log, std::size_t count, const Format& format,
                    const QString& open, const QString& close) {
    QStringList texts;
    // Entries are taken in the log's order; for example, open " (" and close ")" give "Editor
    // (<duration>)".
    for (std::size_t i = 0; i < std::min(count, log.size()); ++i) {
        texts << QString::fromStdString(log[i].name) + open + format.duration(log[i].seconds) + close;
    }
    return texts;
}

} // namespace

QFuture<AIService::Summary> AIService::summarize(const ostrel::WorkLog& log,
                                                 const std::vector<ostrel::MemoryStore::TitleCount>& titles) {
    return runRequest<Summary>(
        [this, log, titles](const QPromise<Summary>& promise) { return summarizeNow(log, titles, promise); });
}

AIService::Summary AIService::summarizeNow(const ostrel::WorkLog& log,
                                           const std::vector<ostrel::MemoryStore::TitleCount>& titles,
                                           const QPromise<Summary>& promise) {
    // Cancellation is honoured only here, before the model is asked; a request already sent runs
    // to its end.
    if (!lastUnavailability() && !promise.isCanceled() && !stop_.stop_requested()) {
        try {
            return {modelSummary(log, titles), QStringLiteral("ai")};
        } catch (const UnusableSummary&) {
            qCWarning(Log::ai(), "The model's summary was empty or cut short; it is not kept");
            return {unusableSummaryText() + QStringLiteral("\n\n") + fallbackSummary(log),
                    QStringLiteral("template")};
        } catch (const std::exception& error) {
            qCCritical(Log::ai(), "Summary failed: %s", error.what());
            // Unless the service is closing: the fallback, led by what Ask says of the same failure.
            if (!stop_.stop_requested()) {
                return {ModelFailureText::describe(std::current_exception(), format_) +
                            QStringLiteral("\n\n") + fallbackSummary(log),
                        QStringLiteral("template")};
            }
        }
    }
    // Reached when the model is unusable, the future was cancelled, the service is closing, or a
    // failure came while closing.
    return {fallbackSummary(log), QStringLiteral("template")};
}

QString AIService::modelSummary(const ostrel::WorkLog& log,
                                const std::vector<ostrel::MemoryStore::TitleCount>& titles) {
    QString facts =
        QStringLiteral("Total active time: ") + format_.duration(log.totalSeconds) + QStringLiteral(".\n");
    // The time span is stated only when both ends are known, as in fallbackSummary.
    if (log.firstActivity && log.lastActivity) {
        facts += QStringLiteral("Active between ") + format_.time(*log.firstActivity) +
                 QStringLiteral(" and ") + format_.time(*log.lastActivity) + QStringLiteral(".\n");
    }
    const QString space = QStringLiteral(" ");
    facts += QStringLiteral("Apps: ") +
             entries(log.apps, modelApps, format_, space, {}).join(QStringLiteral("; ")) + QLatin1Char('\n');
    if (!log.projects.empty()) {
        facts += QStringLiteral("Projects or sites: ") +
                 entries(log.projects, modelProjects, format_, space, {}).join(QStringLiteral("; ")) +
                 QLatin1Char('\n');
    }
    QStringList windows;
    // At most modelTitles windows, each title cut to titleCharacters by Graphemes::prefix, one per
    // line as "app: title".
    for (std::size_t i = 0; i < std::min(modelTitles, titles.size()); ++i) {
        windows << QString::fromStdString(titles[i].appLabel) + QStringLiteral(": ") +
                       QString::fromStdString(ostrel::Graphemes::prefix(titles[i].title, titleCharacters));
    }
    facts += QStringLiteral("Frequently seen windows:\n") + windows.join(QLatin1Char('\n'));

    platform::LanguageModel::Request request;
    request.instructions =
        "You write a short, friendly end-of-day summary of how someone used their computer, "
        "based only on the facts given. Write 3-5 sentences in " +
        format_.languageName().toStdString() +
        ". Mention the main work, apps and how long. Never invent details. No lists, no "
        "headings.";
    request.prompt = facts.toStdString();
    request.maxTokens = ModelReply::summaryTokens;
    // Errors from respond propagate to summarizeNow, which describes them for the fallback.
    const platform::LanguageModel::Reply reply = respond(request);
    const QString text = QString::fromStdString(ModelReply::bounded(reply.text)).trimmed();
    // A cut reply is dropped even when it holds text.
    if (reply.cut || text.isEmpty()) {
        throw UnusableSummary();
    }
    return text;
}

QString AIService::unusableSummaryText() {
    // Shares ModelFailureText::unusable with Ask and adds how to retry.
    return ModelFailureText::unusable() + QLatin1Char(' ') + tr("Try again with Summarize with AI.");
}

QString AIService::fallbackSummary(const ostrel::WorkLog& log) const {
    // Any total not above zero gets the no-activity sentence, with no list of apps or projects.
    if (!(log.totalSeconds > 0)) {
        return tr("No activity was recorded on this day.");
    }
    const QString total = format_.duration(log.totalSeconds);
    QStringList sentences;
    if (log.firstActivity && log.lastActivity) {
        sentences << tr("You were active for %1 between %2 and %3.")
                         .arg(total, format_.time(*log.firstActivity), format_.time(*log.lastActivity));
    } else {
        sentences << tr("You were active for %1.").arg(total);
    }
    const QString open = QStringLiteral(" (");
    const QString close = QStringLiteral(")");
    // Up to fallbackEntries apps, each with its time in parentheses, joined by Format::list.
    if (const QStringList apps = entries(log.apps, fallbackEntries, format_, open, close); !apps.isEmpty()) {
        sentences << tr("Most of the time went to %1.").arg(format_.list(apps));
    }
    if (const QStringList projects = entries(log.projects, fallbackEntries, format_, open, close);
        !projects.isEmpty()) {
        sentences << tr("Main work: %1.").arg(format_.list(projects));
    }
    return sentences.join(QLatin1Char(' '));
}

} // namespace vesperline
