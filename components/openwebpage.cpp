#include "components/openwebpage.h"

#include <QDesktopServices>
#include <QUrl>

void OpenWebPage(QWidget *owner, const QString &address)
{
    // The owner only matters to desktops that place the browser beside it;
    // QDesktopServices starts the handler detached, so the window is not held up.
    Q_UNUSED(owner);
    QDesktopServices::openUrl(QUrl(address));
}
