#include "app/mainwindow.h"

#include "app/clicklabel.h"
#include "app/portlist.h"
#include "components/openwebpage.h"
#include "link/comname.h"
#include "link/networkport.h"
#include "link/trackerline.h"
#include "settings/bytetext.h"
#include "settings/fieldrules.h"
#include "settings/sendrule.h"
#include "settings/settingsfile.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QValidator>

#include <algorithm>

#include <limits>

namespace {

// Refuses typing or pasting beyond a number of characters, while a text the
// program puts into the box is shown whole (a length limit on the box would
// cut it).
class LengthLimit : public QValidator
{
public:
    LengthLimit(int limit, QObject *parent) : QValidator(parent), limit_(limit) {}
    State validate(QString &input, int &) const override
    {
        return input.size() <= limit_ ? Acceptable : Invalid;
    }

private:
    int limit_;
};

// Puts a rule's result into a box, the caret after what the operator typed.
void rewrite(QLineEdit *box, const QString &text)
{
    const QString before = box->text();
    if (before == text)
        return;
    const int caret = FieldRules::caretAfterRewrite(before, text, box->cursorPosition());
    box->setText(text);  // runs the box's rule once more; it settles there (the port box in a comma locale
                         // one pass later)
    box->setCursorPosition(caret);
}

}  // namespace

MainWindow::MainWindow(const PortMap &ports, Probe probe, QWidget *parent)
    : QWidget(parent), watcher_(std::make_unique<PortWatcher>(ports, PortSource())),
      discovery_(std::move(probe)), ui_(std::make_unique<Ui::MainWindow>())
{
    buildWindow();
    bindEditingRules();

    connect(&save_, &TrackerSave::lineSent, this, &MainWindow::lineSent);
    connect(&save_, &TrackerSave::finished, this, &MainWindow::showOutcome);
    connect(ui_->saveButton, &QPushButton::clicked, this, &MainWindow::onSaveClicked);
    connect(ui_->exitButton, &QPushButton::clicked, this, &MainWindow::onExitClicked);
    connect(ui_->webLink, &ClickLabel::clicked, this, &MainWindow::onWebLinkClicked);
    // Only the operator's typing counts; choosing from the list does not.
    connect(ui_->portSelector->lineEdit(), &QLineEdit::textEdited, this, &MainWindow::onPortSelectorEdited);
    connect(&discovery_, &PortDiscovery::probed, this, &MainWindow::onPortProbed);
    connect(&discovery_, &PortDiscovery::settled, this, &MainWindow::onProbesSettled);

    loadSettings();
    fillBoxes();
    listPorts();
}

MainWindow::~MainWindow() = default;

QString MainWindow::connectionMessage()
{
    // Byte for byte as the operators have always read it ("СОМ" in Cyrillic letters).
    return tr("Нет связи, проверьте подключение устройства. Номер СОМ-порта не должен быть более 9");
}

QFont MainWindow::dialogFont()
{
    // The layout was drawn for an 8-point dialog font; wider or larger faces
    // clip the labels. Liberation Sans keeps the metrics where Windows' faces are missing.
    // (One family only: each missing family costs a font-matching pass at start-up.)
    QFont dialogFont = QApplication::font();
#ifdef Q_OS_WIN
    dialogFont.setFamily(QStringLiteral("MS Shell Dlg 2"));
#else
    dialogFont.setFamily(QStringLiteral("Liberation Sans"));
#endif
    dialogFont.setPointSize(8);
    return dialogFont;
}

void MainWindow::buildWindow()
{
    // Set before the controls exist, as main() sets it for the application.
    setFont(dialogFont());
    ClickLabel::installAccessibility();
    ui_->setupUi(this);

    // What the layout file cannot hold.
    // The 32-bit images of velmora.ico (Qt keeps only those of an .ico), each
    // decoded when the platform first asks for its size.
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/art/velmora-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    // A fixed dialog frame: no resizing, no maximize box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // The values have no length limit of their own (QLineEdit's default would cut them at 32767).
    for (QLineEdit *box : {ui_->serverAddressBox, ui_->serverPortBox, ui_->phone1Box, ui_->phone2Box,
                           ui_->phone3Box, ui_->apnBox, ui_->loginBox, ui_->passwordBox, ui_->imeiBox})
        box->setMaxLength(std::numeric_limits<int>::max());
    ui_->serverPortBox->setValidator(new LengthLimit(5, ui_->serverPortBox));

    ui_->portSelector->setCompleter(
        nullptr);  // "COM" typed must stay "COM", not become the first listed port

    QPalette imeiPalette = ui_->imeiBox->palette();
    imeiPalette.setColor(QPalette::Base, QApplication::palette("QMenuBar").color(QPalette::Window));
    ui_->imeiBox->setPalette(imeiPalette);

    // Designer keeps whole point sizes only; the link's face is 9.75 points.
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(9.75);
    arial.setWeight(QFont::Normal);
    arial.setUnderline(true);
    ui_->webLink->setFont(arial);
    ui_->webLink->setCursor(QCursor(QPixmap(QStringLiteral(":/art/hand.png")), 12, 1));

    // Names for assistive technology that the layout file cannot hold: a
    // frame's is its title (Qt would read out the enclosing frame's), the
    // selector's edit field (made by the selector) is the port, the link says
    // where it leads. The boxes' names are in the layout, beside their labels.
    for (QGroupBox *group : findChildren<QGroupBox *>())
        group->setAccessibleName(group->title());
    ui_->portSelector->lineEdit()->setAccessibleName(tr("COM-порт"));
    ui_->webLink->setAccessibleDescription(QStringLiteral("https://") + WebAddress);

    ui_->serverAddressBox->setFocus();
}

void MainWindow::bindEditingRules()
{
    // In the order start-up fills the boxes.
    boxes_ = {{
        {ui_->phone1Box, &TrackerSettings::phone1},
        {ui_->phone2Box, &TrackerSettings::phone2},
        {ui_->phone3Box, &TrackerSettings::phone3},
        {ui_->apnBox, &TrackerSettings::apn},
        {ui_->loginBox, &TrackerSettings::login},
        {ui_->passwordBox, &TrackerSettings::password},
        {ui_->serverAddressBox, &TrackerSettings::serverAddress},
        {ui_->serverPortBox, &TrackerSettings::serverPort},
    }};
    for (const BoxRule &b : boxes_) {
        const FieldRules::Rule rule = FieldRules::ruleOf(b.value);
        connect(b.box, &QLineEdit::textChanged, this, [this, b, rule](const QString &text) {
            QString &value = values_.*b.value;
            value = FieldRules::apply(rule, text);
            if (rule != FieldRules::Rule::ValueWithoutLeadingBlanks)
                rewrite(b.box, value);
        });
    }
}

const MainWindow::BoxRule &MainWindow::boxOf(TrackerSettings::Field value) const
{
    return *std::find_if(boxes_.begin(), boxes_.end(),
                         [value](const BoxRule &b) { return b.value == value; });
}

void MainWindow::loadSettings()
{
    if (!SettingsFile::exists()) {
        values_ = TrackerSettings::defaults();
        return;
    }
    const SettingsFile::ReadResult read = SettingsFile::read();
    values_ = read.settings;
    if (!read.error.isEmpty()) {
        startupNotice_ = tr("Файл настроек «%1» не удалось прочитать (%2). Показаны значения по "
                            "умолчанию; кнопка Exit запишет их в этот файл, если это обычный файл.")
                             .arg(SettingsFile::displayName(), read.error);
    } else if (read.moreValues) {
        startupNotice_ =
            tr("В файле настроек «%1» больше %2 значений; показаны первые %2. Если запятая "
               "попала внутрь значения, следующие значения сдвинуты: проверьте поля. Кнопка Exit "
               "запишет %2 значений.")
                .arg(SettingsFile::displayName(), QString::number(TrackerSettings::FieldCount));
    }
}

void MainWindow::fillBoxes()
{
    // The rules run on the loaded values as on typing, through the one rule of
    // what may be sent (whatever it would refuse is refused on Save); a box
    // shows its working value, or the loaded text where its rule leaves the
    // box as typed.
    const TrackerSettings loaded = values_;
    values_ = SendRule::check(loaded).values;
    for (const BoxRule &b : boxes_) {
        const QSignalBlocker ruleRunAlready(b.box);
        const bool showsLoaded = FieldRules::ruleOf(b.value) == FieldRules::Rule::ValueWithoutLeadingBlanks;
        b.box->setText(showsLoaded ? loaded.*b.value : values_.*b.value);
    }
}

namespace {
QString portTip(const PortMap::Entry &entry)
{
    return entry.description.isEmpty() ? entry.device
                                       : entry.device + QStringLiteral(" — ") + entry.description;
}
}  // namespace

void MainWindow::listPorts()
{
    // Before the window is shown, all at once: ports that hang cost one open's bound together.
    discovery_.discover(ports());
    PortList list(ui_->portSelector);
    for (const ProbedPort &probed : discovery_.found()) {
        if (probed.status.kind == PortStatus::Kind::Free)
            list.list(probed.comNumber, portTip(ports().entry(probed.comNumber)));
    }
}

void MainWindow::followPorts(const PortSource &source)
{
    watcher_ = std::make_unique<PortWatcher>(ports(), source);
    connect(watcher_.get(), &PortWatcher::looked, this,
            [this](const QList<int> &, const QList<int> &removed) { onPortsLooked(removed); });
    // A device may have come or gone since the map was taken: look once more,
    // when a change would have been looked at. Listing the system's ports
    // walks udev, which must not come before the window's first frame.
    QTimer::singleShot(source.settleMs.value(0, 0), watcher_.get(), &PortWatcher::look);
}

void MainWindow::onPortsLooked(const QList<int> &removed)
{
    PortList list(ui_->portSelector);
    for (const int n : removed) {
        list.unlist(n);
        discovery_.forget(n);
    }
    // The ports added are among those probed: every port not listed, since
    // one that would not open at the last look (no group yet) may open now.
    probeUnlisted();
}

void MainWindow::probeUnlisted()
{
    const PortList list(ui_->portSelector);
    QList<int> unlisted;
    for (const int n : ports().numbers()) {
        if (!list.isListed(n))
            unlisted.append(n);
    }
    discovery_.probe(ports(), unlisted);
}

void MainWindow::onPortProbed(int comNumber, const PortStatus &status)
{
    if (status.kind == PortStatus::Kind::Free)
        PortList(ui_->portSelector).list(comNumber, portTip(ports().entry(comNumber)));
}

void MainWindow::onProbesSettled()
{
    if (!reportWhenProbed_)
        return;
    reportWhenProbed_ = false;
    tell(noPortReport(discovery_.found()));
    releaseSave(true);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (!centred_) {
        centred_ = true;
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    if (!startupNotice_.isEmpty()) {
        const QString notice = startupNotice_;
        startupNotice_.clear();
        QMetaObject::invokeMethod(
            this, [this, notice] { tell(notice); }, Qt::QueuedConnection);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // However the window ends, no judgement or report comes after it and the port is released.
    save_.cancel();
    if (std::exchange(reportWhenProbed_, false))
        releaseSave(false);
    QWidget::closeEvent(event);
}

void MainWindow::tell(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora"), text, QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::onSaveClicked()
{
    // Values that may not go are what the operator must fix first, whatever
    // the selector shows: refused before the port is looked at.
    if (const SendRule::Refusal refusal = SendRule::check(values_).refusal) {
        refuse(refusal);
        return;
    }

    const QString typed = ui_->portSelector->currentText();
    // A network port typed in goes to the same Save by its name. A name meant
    // as one that does not read is refused: the COM rule below would read the
    // 2 of "rfc2217" and send to COM2.
    QString unreadable;
    if (const std::optional<NetworkPort> network = networkPort(typed, &unreadable)) {
        if (network->sendsInClear() && !inClearTold_) {
            // A notice, once a run, before anything goes: not a question that
            // could leave the tracker on the bench unconfigured.
            inClearTold_ = true;
            tell(NetworkPort::inClearWarning());
        }
        beginSave(network->name);
        save_.start(network->name, values_);
        return;
    }
    if (!unreadable.isEmpty()) {
        tell(tr("%1. Исправьте имя; ничего не отправлено.").arg(unreadable));
        return;
    }
    const int port = TrackerLine::portDigit(typed);
    if (port == 0 && typed.size() >= 4 && typed.at(3) == QLatin1Char('0')) {
        tell(tr("«%1» — не имя порта: номера COM — от 1 до 9. Выберите порт в списке; ничего "
                "не отправлено.")
                 .arg(typed));
        return;
    }
    lastPortNumber_ = QString::number(port);
    if (port == 0) {
        // A port freed since it was last tried is listed now, and the report
        // says so: it comes once the ports not listed have answered.
        probeUnlisted();
        if (!discovery_.isProbing()) {
            tell(noPortReport(discovery_.found()));
            return;
        }
        reportWhenProbed_ = true;
        holdSave();
        return;
    }
    beginSave(comName(port));
    save_.start(ports(), port, values_);
}

void MainWindow::refuse(const SendRule::Refusal &refusal)
{
    tell(SendRule::words(refusal));
    boxOf(refusal.value).box->setFocus();
}

void MainWindow::beginSave(const QString &portName)
{
    // One Save at a time, until its answer is judged (a network port's open
    // runs meanwhile from the event loop). A disabled button hands its focus
    // on to Exit, where a second Space would end the program: the focus is
    // put away instead and comes back with the judgement.
    savePortName_ = portName;
    holdSave();
}

void MainWindow::holdSave()
{
    saveHadFocus_ = ui_->saveButton->hasFocus();
    if (saveHadFocus_)
        ui_->saveButton->clearFocus();
    ui_->saveButton->setEnabled(false);
}

void MainWindow::releaseSave(bool messageShown)
{
    ui_->saveButton->setEnabled(true);
    // Back to Save unless the operator has moved the focus on meanwhile.
    if (saveHadFocus_ && (messageShown || !focusWidget()))
        ui_->saveButton->setFocus(Qt::OtherFocusReason);
    saveHadFocus_ = false;
}

void MainWindow::showOutcome(const SaveOutcome &outcome)
{
    // The port has been let go already: the messages below keep it from nobody.
    const QString &port = savePortName_;
    // A network port's status names it already: its words alone follow the name.
    const bool network = isNetworkPortName(port);
    // Lock files left by ended programs that the operator may remove by hand:
    // said beside the outcome, as a notice, not as a failure.
    QString notice = outcome.status.noticeOnce(&toldLeftovers_);
    if (!notice.isEmpty())
        notice = tr("Порт %1: %2").arg(port, notice);
    const auto withNotice = [&notice](const QString &text) {
        return notice.isEmpty() ? text : text + QStringLiteral("\n\n") + notice;
    };
    bool messageShown = true;
    switch (outcome.kind) {
    case SaveOutcome::Kind::PortFailed:
        // Nothing was judged: the IMEI box keeps what it shows.
        if (outcome.status.kind != PortStatus::Kind::Free) {
            tell(withNotice(tr("Не удалось открыть порт %1: %2. Ничего не отправлено.")
                                .arg(port, network ? outcome.status.words() : outcome.status.describe())));
        } else {
            tell(withNotice(tr("Не удалось отправить настройки в порт %1: передано %2 из %3 байт (%4).")
                                .arg(port)
                                .arg(outcome.bytesSent)
                                .arg(outcome.bytesTotal)
                                .arg(outcome.failure.words())));
        }
        break;
    case SaveOutcome::Kind::Configured:
        ui_->imeiBox->setText(ByteText::decode(outcome.reply));
        messageShown = !notice.isEmpty();
        if (messageShown)
            tell(notice);
        break;
    case SaveOutcome::Kind::NoAnswer:
    case SaveOutcome::Kind::WrongLength:
        tell(withNotice(connectionMessage()));
        ui_->imeiBox->setText(QString::fromLatin1(TrackerLine::ImeiPlaceholder));
        break;
    case SaveOutcome::Kind::Refused:
        // Nothing was opened or judged; the focus goes to the value refused.
        saveHadFocus_ = false;
        refuse(outcome.refusal);
        break;
    }
    releaseSave(messageShown);
    if (outcome.kind != SaveOutcome::Kind::PortFailed && outcome.kind != SaveOutcome::Kind::Refused)
        emit replyJudged(outcome.configured());
}

void MainWindow::onPortSelectorEdited() { save_.closePort(); }

void MainWindow::onExitClicked()
{
    save_.cancel();  // Exit judges no answer, and the port is released
    QString error;
    if (!SettingsFile::write(values_, &error)) {
        tell(tr("Не удалось сохранить настройки в файл «%1»: %2. Настройки не сохранены.")
                 .arg(SettingsFile::displayName(), error));
    }
    close();
}

void MainWindow::onWebLinkClicked() { OpenWebPage(this, QStringLiteral("https://") + WebAddress); }
