// A small application of our own for the desktop tests: two titled windows with known labels, text, a
// password field and a long text. Commands on standard input move the keyboard focus, so the tests can
// check secure-input detection without synthesising clicks:
//   focus <name>   focus the field called <name> ("password", "name" or "notes")
//   swatch <x> <y> <width> <height> <colour>
//                  shows (or moves and repaints) a window "Fixture Swatch" filled with one colour
//   canvas <x> <y> <width> <height> <word> <title...>
//                  shows a window with that title on which the word is painted in large black
//                  letters: only text recognition can read it (it is no accessible text)
//   classed <class> <x> <y> <width> <height> <word> <title...>
//                  the same, the window carrying a WM_CLASS of its own and naming no desktop file,
//                  as an office suite's applications each name theirs from one process
//   still <x> <y> <width> <height> <title...>
//                  shows a window with that title that has no background and draws nothing, as a
//                  program that maps its window and hangs leaves it
//   fill           the still window fills itself white
//   quit           close the application
// It prints "ready" once its windows are shown, "focused <name>" after a focus command, "swatched"
// once the swatch is painted, "painted" once a canvas is, "shown" once the still window is mapped
// and "filled" once it is filled. Text cursors do not blink, so a still
// fixture leaves the screen still. With VESPERLINE_FIXTURE_CANVAS_ONLY set it shows no window of its
// own until asked for a canvas.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Paints one word, black on white, as large as reads well.
class Canvas final : public QWidget {
  public:
    QString word;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(std::min(72, height() / 2));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, word);
    }
};

QString longText() {
    QString text;
    for (int line = 1; text.size() <= 9000; ++line) {
        text += QStringLiteral("Logbook line %1 of the long harbour record\n").arg(line);
    }
    return text;
}

// Gives the window, created and not yet shown, its own WM_CLASS ("<class>" for both parts) and takes
// away the desktop file the toolkit names on every window of the program.
void setWindowClass(QWidget& window, const QString& windowClass) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t id = static_cast<xcb_window_t>(window.winId());
    const QByteArray name = windowClass.toUtf8();
    const QByteArray value = name + '\0' + name + '\0';
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(value.size()), value.constData());
    const char* desktopFile = "_KDE_NET_WM_DESKTOP_FILE";
    const auto atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(desktopFile)), desktopFile),
        nullptr);
    if (atom) {
        xcb_delete_property(connection, id, atom->atom);
        std::free(atom);
    }
    xcb_flush(connection);
}

xcb_connection_t* x11Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Waits until the server has done what was asked before.
void sync(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Maps a window of no background (the server leaves in it whatever it was given) that asks to be
// placed at `area`, and returns it.
xcb_window_t showStillWindow(xcb_connection_t* connection, const QRect& area, const QString& title) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t background = XCB_BACK_PIXMAP_NONE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root,
                      static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                      static_cast<std::uint16_t>(area.width()), static_cast<std::uint16_t>(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXMAP, &background);
    const QByteArray name = title.toUtf8();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(name.size()), name.constData());
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_position(&hints, 1, area.x(), area.y());
    xcb_icccm_size_hints_set_size(&hints, 1, area.width(), area.height());
    xcb_icccm_set_wm_normal_hints(connection, window, &hints);
    xcb_map_window(connection, window);
    sync(connection);
    return window;
}

void fillWhite(xcb_connection_t* connection, xcb_window_t window, const QSize& size) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_gcontext_t context = xcb_generate_id(connection);
    xcb_create_gc(connection, context, window, XCB_GC_FOREGROUND, &screen->white_pixel);
    // No larger than the window: the server reports what was drawn in 16-bit screen coordinates.
    const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(size.width()),
                              static_cast<std::uint16_t>(size.height())};
    xcb_poly_fill_rectangle(connection, window, context, 1, &all);
    xcb_free_gc(connection, context);
    sync(connection);
}

void reply(const QString& line) {
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication::setDesktopFileName(QStringLiteral("org.vesperline.DesktopFixture"));
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("DesktopFixture"));
    QApplication::setCursorFlashTime(0);

    QWidget main;
    main.setWindowTitle(QStringLiteral("Fixture Notes"));
    auto* layout = new QVBoxLayout(&main);
    layout->addWidget(new QLabel(QStringLiteral("Quarterly harbour report")));
    auto* name = new QLineEdit(QStringLiteral("lighthouse keeper"));
    name->setAccessibleName(QStringLiteral("Keeper name"));
    layout->addWidget(name);
    auto* password = new QLineEdit(QStringLiteral("hunter2secret"));
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Password"));
    layout->addWidget(password);
    auto* notes = new QPlainTextEdit(QStringLiteral("Tide tables arrive on Tuesday"));
    notes->setAccessibleName(QStringLiteral("Notes"));
    layout->addWidget(notes);
    main.setGeometry(100, 120, 640, 480);
    const bool canvasOnly = qEnvironmentVariableIsSet("VESPERLINE_FIXTURE_CANVAS_ONLY");
    if (!canvasOnly) {
        main.show();
    }

    QWidget second;
    second.setWindowTitle(QStringLiteral("Fixture Logbook"));
    auto* secondLayout = new QVBoxLayout(&second);
    // A rich-text view: Qt's plain-text view cannot tell where its characters lie.
    auto* log = new QTextEdit;
    log->setPlainText(longText());
    log->setReadOnly(true);
    log->setAccessibleName(QStringLiteral("Logbook"));
    secondLayout->addWidget(log);
    second.setGeometry(800, 150, 500, 400);
    if (!canvasOnly) {
        second.show();
    }
    std::map<QString, std::unique_ptr<Canvas>> canvases;

    const std::map<QString, QWidget*> fields{{QStringLiteral("password"), password},
                                             {QStringLiteral("name"), name},
                                             {QStringLiteral("notes"), notes}};
    QWidget swatch;
    swatch.setWindowTitle(QStringLiteral("Fixture Swatch"));
    swatch.setAutoFillBackground(true);

    xcb_window_t still = XCB_NONE;
    QSize stillSize;

    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QTextStream in(stdin);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        const QString line = in.readLine();
        if (line.isNull() || line == QLatin1String("quit")) {
            app.quit();
            return;
        }
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.size() == 6 && words[0] == QLatin1String("swatch")) {
            const QColor colour(words[5]);
            if (colour.alpha() < 255 && !swatch.testAttribute(Qt::WA_WState_Created)) {
                // A colour that lets the windows behind show through (#AARRGGBB): a 32-bit window.
                swatch.setAttribute(Qt::WA_TranslucentBackground);
            }
            QPalette palette = swatch.palette();
            palette.setColor(QPalette::Window, colour);
            swatch.setPalette(palette);
            swatch.setGeometry(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
            swatch.show();
            swatch.repaint();
            reply(QStringLiteral("swatched"));
            return;
        }
        // "classed <class>" before the canvas's own words.
        const bool classed = words.size() >= 8 && words[0] == QLatin1String("classed");
        const int at = classed ? 1 : 0;
        if (classed || (words.size() >= 7 && words[0] == QLatin1String("canvas"))) {
            const QString title = line.section(' ', 6 + at);
            auto& canvas = canvases[title];
            if (!canvas) {
                canvas = std::make_unique<Canvas>();
                canvas->setWindowTitle(title);
                if (classed) {
                    setWindowClass(*canvas, words[1]);
                }
            }
            canvas->word = words[5 + at];
            canvas->setGeometry(words[1 + at].toInt(), words[2 + at].toInt(), words[3 + at].toInt(),
                                words[4 + at].toInt());
            canvas->show();
            canvas->repaint();
            reply(QStringLiteral("painted"));
            return;
        }
        if (words.size() >= 6 && words[0] == QLatin1String("still") && still == XCB_NONE && x11Connection()) {
            const QRect area(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
            still = showStillWindow(x11Connection(), area, line.section(' ', 5));
            stillSize = area.size();
            reply(QStringLiteral("shown"));
            return;
        }
        if (line == QLatin1String("fill") && still != XCB_NONE) {
            fillWhite(x11Connection(), still, stillSize);
            reply(QStringLiteral("filled"));
            return;
        }
        const auto field = fields.find(line.section(' ', 1));
        if (line.startsWith(QLatin1String("focus ")) && field != fields.end()) {
            field->second->window()->activateWindow();
            field->second->setFocus(Qt::OtherFocusReason);
            reply(QStringLiteral("focused ") + field->first);
        }
    });
    QMetaObject::invokeMethod(
        &app, [] { reply(QStringLiteral("ready")); }, Qt::QueuedConnection);
    return app.exec();
}
