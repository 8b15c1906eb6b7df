#pragma once

#include <QWidget>

namespace vesperline::DialogFrame {

// A dialog's frame on this desktop: a title and a close button. Left to itself the window manager
// adds minimise and maximise buttons, which mean nothing for a question that waits for an answer.
// Here rather than with the screens, so that the app model's own questions (the database alert) and
// the screens' dialogs share it.
inline constexpr Qt::WindowFlags flags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

inline void apply(QWidget& dialog) {
    dialog.setWindowFlags(flags);
}

} // namespace vesperline::DialogFrame
