// velmora-floor bare|label: the floors under any window of this size. bare is
// a plain QWidget of velmora's client size; label adds one QLabel, so that it
// pays for the font system as any window with text must.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(365, 249);
    if (argc > 1 && std::strcmp(argv[1], "label") == 0)
        new QLabel(QStringLiteral("Velmora"), &window);
    window.show();
    return app.exec();
}
