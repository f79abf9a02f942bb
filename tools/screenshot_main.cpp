// velmora-screenshot: pictures of the window for the documents, in the
// language the locale chooses (as the programs choose it).
//   velmora-screenshot [--scene saved|connection-error|context-menu|screen] out.png
// saved: the window after one Save against a simulated tracker on COM1, so
// that it shows an IMEI (the window alone; runs headless with
// QT_QPA_PLATFORM=offscreen). connection-error: a Save to a tracker that does
// not answer, the screen with the message up. context-menu: the server address box's context
// menu open. screen: the whole screen as it is (another program's window, e.g.
// velmora.exe under Wine in the same X server). The last three grab the
// screen: run them on a display (Xvfb and -platform xcb).
#include "app/mainwindow.h"
#include "settings/language.h"
#include "simtracker/simtracker.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

int fail(const QString &why)
{
    QTextStream(stderr) << "velmora-screenshot: " << why << Qt::endl;
    return 2;
}

// Saves what `take` gives once `ready` holds, polled on the event loop (a
// modal message or a popup menu runs a loop of its own), then ends the loop
// that is running.
void saveWhen(const std::function<bool()> &ready, const std::function<QPixmap()> &take, const QString &out)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [=] {
        if (!ready())
            return;
        poll->stop();
        // One more turn so that what just opened has painted itself.
        QTimer::singleShot(200, qApp, [=] {
            const bool saved = take().save(out);
            if (!saved)
                QTextStream(stderr) << "velmora-screenshot: cannot write " << out << Qt::endl;
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            QTimer::singleShot(0, qApp, [saved] { QCoreApplication::exit(saved ? 0 : 1); });
        });
    });
    poll->start(50);
}

QPixmap screen() { return QGuiApplication::primaryScreen()->grabWindow(0); }

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Language::setUp();
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString scene = QStringLiteral("saved");
    if (arguments.size() >= 2 && arguments.constFirst() == QLatin1String("--scene")) {
        scene = arguments.at(1);
        arguments = arguments.mid(2);
    }
    const QString out = QFileInfo(arguments.value(0, QStringLiteral("velmora.png"))).absoluteFilePath();
    if (scene == QLatin1String("screen")) {
        QTimer::singleShot(0, qApp, [out] { QCoreApplication::exit(screen().save(out) ? 0 : 1); });
        return app.exec();
    }
    const QStringList scenes = {QStringLiteral("saved"), QStringLiteral("connection-error"),
                                QStringLiteral("context-menu")};
    if (!scenes.contains(scene))
        return fail(
            QStringLiteral("unknown scene %1 (%2, screen)").arg(scene, scenes.join(QStringLiteral(", "))));

    QTemporaryDir dir;  // start from the defaults, whatever the current directory holds
    QDir::setCurrent(dir.path());
    SimTracker tracker;
    PortMap ports;
    // The connection error: a tracker on COM1 that hears the line and says nothing.
    if (scene == QLatin1String("connection-error")) {
        SimTracker::Options silent;
        silent.reply = SimTracker::Reply::Silence;
        tracker.setOptions(silent);
    }
    if (scene != QLatin1String("context-menu") && tracker.openPty())
        ports.bind(1, {tracker.devicePath(), QStringLiteral("simulated tracker")});
    MainWindow window(ports);
    window.show();
    auto *saveButton = window.findChild<QPushButton *>(QStringLiteral("saveButton"));
    if (scene == QLatin1String("saved")) {
        QObject::connect(&window, &MainWindow::replyJudged, &app,
                         [&] { saveWhen([] { return true; }, [&] { return window.grab(); }, out); });
        QTimer::singleShot(0, saveButton, &QPushButton::click);
    } else if (scene == QLatin1String("connection-error")) {
        saveWhen([] { return QApplication::activeModalWidget() != nullptr; }, screen, out);
        QTimer::singleShot(300, saveButton, &QPushButton::click);
    } else {
        auto *box = window.findChild<QLineEdit *>(QStringLiteral("serverAddressBox"));
        saveWhen([] { return QApplication::activePopupWidget() != nullptr; }, screen, out);
        QTimer::singleShot(300, box, [box] {
            const QPoint at(box->width() / 2, box->height() / 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
            QCoreApplication::sendEvent(box, &event);
        });
    }
    return app.exec();
}
