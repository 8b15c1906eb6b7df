#include "Model/DialogFrame.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>

namespace vesperline::DialogFrame {

namespace {

// What the frame draws beside the title, in title-bar squares: an icon and three buttons, and as
// much again for the gaps and edges, since a window manager that centres the title keeps the same
// room on both of its sides.
constexpr int frameParts = 6;
constexpr int partPadding = 8;

// Widens the dialog from inside its layout: a message box sets its own fixed size from what its
// layout needs when it shows, so only a part of the layout can ask for more. The row of buttons runs
// the whole width of every dialog that has one.
void fit(QWidget& dialog) {
    const int width = titleWidth(dialog);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        buttons->setMinimumWidth(width - margins.left() - margins.right());
    } else {
        dialog.setMinimumWidth(width);
    }
}

constexpr const char* titleRoomName = "dialogTitleRoom";

class TitleRoom final : public QObject {
  public:
    explicit TitleRoom(QWidget& dialog) : QObject(&dialog) { setObjectName(titleRoomName); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange) {
            fit(*static_cast<QWidget*>(watched));
        }
        return false;
    }
};

} // namespace

int titleWidth(const QWidget& dialog) {
    QFont bold = dialog.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(dialog.windowTitle()) + frameParts * (metrics.height() + partPadding);
}

void apply(QWidget& dialog) {
    dialog.setWindowFlags(flags);
    if (!dialog.findChild<QObject*>(titleRoomName, Qt::FindDirectChildrenOnly)) {
        dialog.installEventFilter(new TitleRoom(dialog));
    }
    fit(dialog);
}

} // namespace vesperline::DialogFrame
