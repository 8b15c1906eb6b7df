// The dialogs of this desktop as the window manager sees them: the password prompt, Forget, Erase,
// "Delete this moment?" and the notice that the app cannot start each ask for a dialog window with a
// title and a close button only, at one fixed size as wide as the title needs.
//
// What is read is what the app tells the window manager (the window type, the Motif hints, the size
// hints) and what openbox allows of it (_NET_WM_ALLOWED_ACTIONS). openbox draws a minimise button on
// every dialog whatever its hints say, so minimising is not asked of it here; window managers that
// follow the hints (xfwm4, Metacity, Mutter, KWin) draw the close button alone.
#include "DesktopSession.h"

#include "Model/DialogFrame.h"
#include "UI/AppLock/PasswordDialog.h"

#include <QMessageBox>
#include <QRegularExpression>

#include <memory>

namespace vesperline {
namespace {

using desktoptest::runTool;
using desktoptest::waitUntil;

// The Motif hints' bits (MwmUtil.h).
constexpr unsigned functionsFlag = 1;
constexpr unsigned decorationsFlag = 2;
constexpr unsigned functionMinimize = 8;
constexpr unsigned functionMaximize = 16;
constexpr unsigned functionClose = 32;
constexpr unsigned decorationMinimize = 32;
constexpr unsigned decorationMaximize = 64;

QString property(QWidget& window, const char* name) {
    return runTool("xprop", {"-id", QString::number(window.winId()), name});
}

std::vector<unsigned> motifHints(QWidget& window) {
    std::vector<unsigned> values;
    const QString text = property(window, "_MOTIF_WM_HINTS");
    const QString list = text.section(QLatin1Char('='), 1);
    for (const QString& field : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        values.push_back(field.trimmed().toUInt(nullptr, 16));
    }
    return values;
}

QSize sizeHint(const QString& hints, const char* which) {
    const QRegularExpression pattern(
        QStringLiteral("program specified %1 size: (\\d+) by (\\d+)").arg(which));
    const QRegularExpressionMatch match = pattern.match(hints);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

struct Dialog {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

std::unique_ptr<QWidget> question(QMessageBox::Icon icon, const QString& title, const QString& text) {
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::Cancel);
    DialogFrame::apply(*box);
    return box;
}

TEST(DialogFrameTest, EachDialogIsADialogWithACloseButtonOnlyAtOneSizeThatFitsItsTitle) {
    REQUIRE_DESKTOP_SESSION();
    const Dialog dialogs[] = {
        {"password prompt",
         [] {
             auto dialog = std::make_unique<PasswordDialog>("user");
             dialog->ask(
                 "open your screen memory", [](platform::SecretBuffer) {}, [] {});
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"Forget",
         [] {
             return question(QMessageBox::Warning, "Forget",
                             "Delete everything recorded today and what is recorded until you unlock? This "
                             "can't be undone.");
         }},
        {"Erase",
         [] {
             // As the privacy pane asks it: window-modal, which a message box answers with flags of its own.
             auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, "Vesperline",
                                                      "Erase your entire memory?", QMessageBox::Cancel);
             box->setWindowModality(Qt::WindowModal);
             DialogFrame::apply(*box);
             return std::unique_ptr<QWidget>(std::move(box));
         }},
        {"Delete this moment?",
         [] { return question(QMessageBox::Warning, "Delete this moment?", "Delete this moment?"); }},
        {"cannot start",
         [] { return question(QMessageBox::Critical, "Vesperline", "Vesperline cannot start"); }},
    };
    for (const Dialog& entry : dialogs) {
        SCOPED_TRACE(entry.name);
        std::unique_ptr<QWidget> dialog = entry.make();
        dialog->show();
        // openbox lists what it allows once it manages the window.
        ASSERT_TRUE(
            waitUntil([&] { return property(*dialog, "_NET_WM_ALLOWED_ACTIONS").contains("CLOSE"); }));

        EXPECT_TRUE(property(*dialog, "_NET_WM_WINDOW_TYPE")
                        .contains(QRegularExpression("= _NET_WM_WINDOW_TYPE_DIALOG(,|$)")))
            << property(*dialog, "_NET_WM_WINDOW_TYPE").toStdString();

        const std::vector<unsigned> motif = motifHints(*dialog);
        ASSERT_GE(motif.size(), 3u);
        ASSERT_EQ(motif[0] & (functionsFlag | decorationsFlag), functionsFlag | decorationsFlag);
        EXPECT_EQ(motif[1] & (functionMinimize | functionMaximize), 0u) << "functions " << motif[1];
        EXPECT_NE(motif[1] & functionClose, 0u);
        EXPECT_EQ(motif[2] & (decorationMinimize | decorationMaximize), 0u) << "decorations " << motif[2];

        const QString hints = property(*dialog, "WM_NORMAL_HINTS");
        const QSize smallest = sizeHint(hints, "minimum");
        EXPECT_TRUE(smallest.isValid()) << hints.toStdString();
        EXPECT_EQ(smallest, sizeHint(hints, "maximum")) << "one size, which nothing maximises";
        EXPECT_GE(smallest.width(), DialogFrame::titleWidth(*dialog)) << "the title shows whole";

        const QString allowed = property(*dialog, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_FALSE(allowed.contains("MAXIMIZE")) << allowed.toStdString();
        EXPECT_FALSE(allowed.contains("_NET_WM_ACTION_RESIZE")) << allowed.toStdString();
    }
}

} // namespace
} // namespace vesperline
