#pragma once

#include "Storage/RebuildLosses.h"

#include <QString>

#include <cstdint>

namespace vesperline {

// The question asked when the memory's database cannot be opened at launch or is found damaged while
// the app runs: set the damaged file aside and start a new, empty memory (or try again, when the
// cause is not damage), or quit; and the notice that a damaged database was rebuilt without loss.
// The application shows them as modal message boxes; tests script them.
class DatabaseAlert {
  public:
    struct Texts {
        QString title;
        QString text;
        QString firstButton;
        QString secondButton;

        bool operator==(const Texts&) const = default;
    };

    // Damage: the fixed explanation and "Start a New Memory"; anything else: `message`, which names
    // what is wrong (DatabaseOpenFailure), and "Try Again".
    static Texts texts(bool damaged, const QString& message);

    // What the user is told after a damaged database was rebuilt: a title, a text that says what of
    // each kind could not be read (or that nothing was lost) and one button.
    static Texts rebuiltTexts(const ostrel::RebuildLosses& losses);
    // Why a damaged database could not be repaired when the disk lacks the space for the repair;
    // shown as the message of an alert that offers "Try Again".
    static QString noSpaceToRebuildText();

    virtual ~DatabaseAlert() = default;
    // Shows the alert and waits for the answer: true for the first button.
    virtual bool present(bool damaged, const QString& message) = 0;
    // Tells that the damaged database was rebuilt, and waits until that was read (true) or the
    // application quits first (false).
    virtual bool presentRebuilt(const ostrel::RebuildLosses& losses) = 0;
};

} // namespace vesperline
