#include "Model/DatabaseAlert.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

namespace vesperline {

DatabaseAlert::Texts DatabaseAlert::texts(bool damaged, const QString& message) {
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

DatabaseAlert::Texts DatabaseAlert::rebuiltTexts(std::int64_t lostMoments) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("DatabaseAlert", text); };
    return {
        tr("Vesperline repaired its database"),
        lostMoments == 0
            ? tr("Part of the memory database was damaged. Vesperline rebuilt it, with a new search index, "
                 "from the moments and their text; nothing was lost. The damaged file stays in the data "
                 "folder.")
            : QCoreApplication::translate(
                  "DatabaseAlert",
                  "Part of the memory database was damaged. Vesperline rebuilt it, with a new search index, "
                  "from the moments and their text it could still read; %n moment(s) could not be read and "
                  "were lost. The damaged file stays in the data folder.",
                  nullptr, static_cast<int>(std::min<std::int64_t>(lostMoments, INT_MAX))),
        tr("OK"),
        QString(),
    };
}

} // namespace vesperline
