#pragma once

#include <QWidget>

namespace vesperline::DialogFrame {

// A dialog's frame on this desktop: a title and a close button. Left to itself the window manager
// adds minimise and maximise buttons, which mean nothing for a question that waits for an answer.
// The window type is the desktop's dialog type, and the hints ask for neither button; a window
// manager that draws its own set of buttons whatever a dialog asks (openbox keeps minimise on every
// dialog) still finds a window of one fixed size, which nothing can maximise. Here rather than with
// the screens, so that the app model's own questions (the database alert) and the screens' dialogs
// share it.
inline constexpr Qt::WindowFlags flags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// The width a dialog needs for its title to show whole in the frame: the title in a bold face of the
// dialog's font, and beside it room for what the window manager puts there (its icon and up to three
// buttons, each about as wide as the title bar is high, and the gaps around them).
int titleWidth(const QWidget& dialog);

// Gives `dialog` the frame above and keeps it at least `titleWidth` wide, now and whenever its title
// or font changes.
void apply(QWidget& dialog);

} // namespace vesperline::DialogFrame
