/*
 * Builds the translated texts of the database alerts: the open-failure question, the no-space
 * message and the notice after a rebuild, which lists what was lost. All texts go through the
 * DatabaseAlert translation context, and the counted losses use plural messages rendered by the
 * current Format.
 */
#include "Model/DatabaseAlert.h"

#include "Store/Format.h"

#include <QCoreApplication>
#include <QStringList>

#include <utility>

namespace vesperline {

DatabaseAlert::Texts DatabaseAlert::texts(bool damaged, const QString& message) {
    // The texts come in the order title, text, first button, second button; only the damaged case
    // replaces the caller's message, which is otherwise shown as given, without translation here.
    const auto tr = [](const char* text) { return QCoreApplication::translate("DatabaseAlert", text); };
    return {
        tr("Vesperline could not open its database"),
        damaged ? tr("The memory database is damaged. Vesperline can set it aside and start a new, empty "
                     "memory. The damaged file stays in the data folder.")
                : message,
        damaged ? tr("Start a New Memory") : tr("Try Again"),
        tr("Quit Vesperline"),
    };
}

QString DatabaseAlert::noSpaceToRebuildText() {
    return QCoreApplication::translate(
        "DatabaseAlert",
        "The memory database is damaged, and the disk has too little free space to repair it: the "
        "repair needs about as much space again as the database. Nothing was lost. Free some space, "
        "then try again.");
}

DatabaseAlert::Texts DatabaseAlert::rebuiltTexts(const ostrel::RebuildLosses& losses) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("DatabaseAlert", text); };
    // Each message is a plural pattern with the count as argument {0}, so the same call picks the
    // singular or plural form.
    const auto counted = [](const char* message, std::int64_t count) {
        return Format::current().plural(QCoreApplication::translate("DatabaseAlert", message), {count});
    };
    // With nothing lost the second button stays an empty text, so the notice has a single button.
    if (losses.nothingLost()) {
        return {
            tr("Vesperline repaired its database"),
            tr("Part of the memory database was damaged. Vesperline rebuilt it, with a new search index, "
               "from the moments and their text; nothing was lost. The damaged file stays in the data "
               "folder."),
            tr("OK"),
            QString(),
        };
    }
    QStringList lost;
    // The array fixes the order of the list, and kinds with a zero count are left out: with
    // moments 2, texts 0 and pictures 1, only the moments and pictures entries appear, in that
    // order, joined with the translated separator.
    const std::pair<const char*, std::int64_t> kinds[] = {
        {"{0, plural, one {# moment} other {# moments}}", losses.moments},
        {"{0, plural, one {the text of # moment} other {the text of # moments}}", losses.texts},
        {"{0, plural, one {the picture of # moment} other {the pictures of # moments}}", losses.pictures},
        {"{0, plural, one {# stretch of activity} other {# stretches of activity}}", losses.activitySpans},
        {"{0, plural, one {the statistics of # day} other {the statistics of # days}}", losses.dayStatistics},
        {"{0, plural, one {# day summary} other {# day summaries}}", losses.summaries},
    };
    for (const auto& [text, count] : kinds) {
        if (count > 0) {
            lost << counted(text, count);
        }
    }
    return {
        tr("Vesperline repaired its database"),
        tr("Part of the memory database was damaged. Vesperline rebuilt it, with a new search index, from "
           "everything it could still read. Lost for good: %1. The damaged file stays in the data folder.")
            .arg(lost.join(tr(", "))),
        tr("OK"),
        QString(),
    };
}

} // namespace vesperline
