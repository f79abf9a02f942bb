#include "app/mainwindow.h"

#include "app/clicklabel.h"
#include "app/fieldrules.h"
#include "app/portrule.h"
#include "components/openwebpage.h"
#include "link/trackerline.h"
#include "settings/bytetext.h"
#include "settings/settingsfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

#include <algorithm>

#include <limits>

namespace {

// Layout figures are in twips: 15 to a pixel at 96 DPI.
constexpr int px(int twips) { return twips / 15; }

template <class W> W *place(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(px(left), px(top), px(width), px(height));
    return w;
}

QGroupBox *frame(QWidget *parent, const char *name, const char *caption, int left, int top, int width,
                 int height)
{
    auto *f = place<QGroupBox>(parent, name, left, top, width, height);
    f->setTitle(QLatin1String(caption));
    return f;
}

QLabel *label(QWidget *parent, const char *name, const char *caption, int left, int top, int width,
              int height)
{
    auto *l = place<QLabel>(parent, name, left, top, width, height);
    l->setText(QLatin1String(caption));
    return l;
}

QLineEdit *box(QWidget *parent, const char *name, const char *text, const char *tip, int left, int top,
               int width, int height)
{
    auto *b = place<QLineEdit>(parent, name, left, top, width, height);
    // The values have no length limit of their own (QLineEdit's default would cut them at 32767).
    b->setMaxLength(std::numeric_limits<int>::max());
    b->setText(QLatin1String(text));
    b->setToolTip(QLatin1String(tip));
    return b;
}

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

Form1::Form1(const PortMap &ports, QWidget *parent) : QWidget(parent), MSComm1(ports)
{
    buildWindow();
    bindEditingRules();

    Timer1.setInterval(2000);    // the design interval; Save sets the reply window before each start
    Timer1.setSingleShot(true);  // one Save, one judgement
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    connect(&MSComm1, &MSComm::onComm, this, &Form1::MSComm1_OnComm);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Label10, &ClickLabel::clicked, this, &Form1::Label10_Click);
    // Only the operator's typing counts; choosing from the list does not.
    connect(Combo1->lineEdit(), &QLineEdit::textEdited, this, &Form1::Combo1_Edited);

    loadSettings();
    fillBoxes();
    listPorts();
}

Form1::~Form1() = default;

QFont Form1::dialogFont()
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

void Form1::buildWindow()
{
    setWindowTitle(QStringLiteral("Velmora"));
    // The 32-bit images of velmora.ico (Qt keeps only those of an .ico), each
    // decoded when the platform first asks for its size.
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/art/velmora-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    // A fixed dialog frame: no resizing, no maximize box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(5475), px(3735));
    setFont(dialogFont());

    Frame1 = frame(this, "Frame1", "Tavrio", 0, 60, 5475, 3735);

    Frame2 = frame(Frame1, "Frame2", "Server", 60, 180, 2055, 1335);
    Text4 = box(Frame2, "Text4", DefaultServerAddress, "Enter IP adres of server", 240, 300, 1635, 315);
    Label2 = label(Frame2, "Label2", "port", 720, 900, 375, 255);
    Text5 = box(Frame2, "Text5", "7777", "Server active PORT", 1140, 840, 795, 315);
    Text5->setValidator(new LengthLimit(5, Text5));

    Frame3 = frame(Frame1, "Frame3", "GSMsettings", 60, 1560, 2055, 2055);
    Label4 = label(Frame3, "Label4", "#1", 120, 360, 375, 255);
    Text1Num = box(Frame3, "Text1Num", "", "First Dialed Number", 420, 300, 1515, 315);
    Label5 = label(Frame3, "Label5", "#2", 120, 780, 375, 255);
    Text2Num = box(Frame3, "Text2Num", "", "Second Dialed Number", 420, 720, 1515, 315);
    Label6 = label(Frame3, "Label6", "#3", 120, 1200, 375, 255);
    Text3Num = box(Frame3, "Text3Num", "", "Third Dialed Number", 420, 1140, 1515, 315);

    Frame4 = frame(Frame1, "Frame4", "GPRSsettings", 2160, 180, 3255, 1695);
    Label7 = label(Frame4, "Label7", "APN:", 120, 300, 435, 255);
    Text1 = box(Frame4, "Text1", "internet", "Enter APN GSM provider", 600, 240, 2535, 315);
    Label8 = label(Frame4, "Label8", "Login", 1260, 780, 435, 255);
    Text2 = box(Frame4, "Text2", "kvtm", "Enter GPRS Login name", 1740, 720, 1395, 315);
    Label9 = label(Frame4, "Label9", "Password", 960, 1260, 735, 255);
    Text3 = box(Frame4, "Text3", "kvtm", "Enter GPRS Password", 1740, 1200, 1395, 315);

    Frame5 = frame(Frame1, "Frame5", "MainCommands", 2160, 1920, 3255, 1695);
    Combo1 = place<QComboBox>(Frame5, "Combo1", 120, 240, 975, 315);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);  // Enter must not add what was typed to the list
    Combo1->setCompleter(nullptr);  // "COM" typed must stay "COM", not become the first listed port
    Combo1->setEditText(QStringLiteral("COM"));
    Combo1->setToolTip(QStringLiteral("Select COM Port"));
    Combo1->setEnabled(false);
    Command2 = place<QPushButton>(Frame5, "Command2", 2340, 300, 795, 315);
    Command2->setText(QStringLiteral("Save"));
    Command2->setToolTip(QStringLiteral("Save Settings To Tracker"));
    Command3 = place<QPushButton>(Frame5, "Command3", 2340, 960, 795, 315);
    Command3->setText(QStringLiteral("Exit"));
    for (QPushButton *button : {Command2, Command3}) {
        button->setAutoDefault(false);  // Enter and Escape press no button
        button->setDefault(false);
    }
    Frame6 = frame(Frame5, "Frame6", "IMEI", 60, 600, 1995, 675);
    TextIMEI = box(Frame6, "TextIMEI", TrackerLine::ImeiPlaceholder, "IMEI number", 120, 240, 1755, 315);
    TextIMEI->setReadOnly(true);
    TextIMEI->setCursor(Qt::IBeamCursor);  // read-only boxes get the arrow; this one's text can be selected
    QFont courier(QStringLiteral("Courier New"), 9);
    courier.setWeight(QFont::Normal);
    TextIMEI->setFont(courier);
    QPalette imeiPalette = TextIMEI->palette();
    imeiPalette.setColor(QPalette::Base, QApplication::palette("QMenuBar").color(QPalette::Window));
    TextIMEI->setPalette(imeiPalette);

    Label10 = place<ClickLabel>(Frame5, "Label10", 180, 1320, 1515, 255);
    Label10->setText(WebAddress);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(9.75);
    arial.setWeight(QFont::Normal);
    arial.setUnderline(true);
    Label10->setFont(arial);
    QPalette linkPalette = Label10->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label10->setPalette(linkPalette);
    Label10->setCursor(QCursor(QPixmap(QStringLiteral(":/art/hand.png")), 12, 1));

    QWidget *tabChain[] = {Text4, Text5, Text1Num, Text2Num, Text3Num, Text1,
                           Text2, Text3, Command2, Command3, Combo1,   TextIMEI};
    for (size_t i = 1; i < std::size(tabChain); ++i)
        setTabOrder(tabChain[i - 1], tabChain[i]);
    Text4->setFocus();
}

void Form1::bindEditingRules()
{
    // In the order start-up fills the boxes.
    boxes_ = {{
        {Text1Num, &TrackerSettings::PhoneNum1, "#1", Rule::WithoutLeadingBlanks},
        {Text2Num, &TrackerSettings::PhoneNum2, "#2", Rule::WithoutLeadingBlanks},
        {Text3Num, &TrackerSettings::PhoneNum3, "#3", Rule::WithoutLeadingBlanks},
        {Text1, &TrackerSettings::GPRSAPN, "APN", Rule::ValueWithoutLeadingBlanks},
        {Text2, &TrackerSettings::GPRSlogin, "Login", Rule::ValueWithoutLeadingBlanks},
        {Text3, &TrackerSettings::GPRSpassword, "Password", Rule::ValueWithoutLeadingBlanks},
        {Text4, &TrackerSettings::IPadres, "Server", Rule::WithoutLeadingBlanks},
        {Text5, &TrackerSettings::MyPort, "port", Rule::Port},
    }};
    for (const BoxRule &b : boxes_) {
        connect(b.box, &QLineEdit::textChanged, this, [this, b](const QString &text) {
            QString &value = values_.*b.value;
            value = b.rule == Rule::Port ? PortRule::apply(text) : FieldRules::withoutLeadingBlanks(text);
            if (b.rule != Rule::ValueWithoutLeadingBlanks)
                rewrite(b.box, value);
        });
    }
}

const Form1::BoxRule &Form1::boxOf(TrackerSettings::Field value) const
{
    return *std::find_if(boxes_.begin(), boxes_.end(),
                         [value](const BoxRule &b) { return b.value == value; });
}

void Form1::loadSettings()
{
    if (!SettingsFile::exists()) {
        values_ = TrackerSettings::defaults();
        return;
    }
    const SettingsFile::ReadResult read = SettingsFile::read();
    values_ = read.settings;
    if (!read.error.isEmpty()) {
        startupNotice_ = QStringLiteral("Файл настроек «%1» не удалось прочитать (%2). Показаны значения по "
                                        "умолчанию; кнопка Exit запишет их в этот файл, если это обычный файл.")
                             .arg(SettingsFile::displayName(), read.error);
    }
}

void Form1::fillBoxes()
{
    // Each box's rule runs on the loaded value exactly as on typing.
    const TrackerSettings loaded = values_;
    for (const BoxRule &b : boxes_)
        b.box->setText(loaded.*b.value);
}

void Form1::listPorts()
{
    probed_ = ::discoverPorts(MSComm1);
    for (const ProbedPort &probed : std::as_const(probed_)) {
        if (probed.status.kind != PortStatus::Kind::Free)
            continue;
        const int n = probed.comNumber;
        const PortMap::Entry entry = MSComm1.portMap().entry(n);
        Combo1->addItem(MSComm::comName(n));
        const QString tip = entry.description.isEmpty()
                                ? entry.device
                                : entry.device + QStringLiteral(" — ") + entry.description;
        Combo1->setItemData(Combo1->count() - 1, tip, Qt::ToolTipRole);
    }
    if (Combo1->count() > 0)
        Combo1->setEnabled(true);
    if (Combo1->isEnabled())
        Combo1->setCurrentIndex(0);
}

void Form1::showEvent(QShowEvent *event)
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

void Form1::closeEvent(QCloseEvent *event)
{
    // However the window ends, no judgement comes after it and the port is released.
    Timer1.stop();
    if (MSComm1.portOpen())
        MSComm1.setPortOpen(false);
    QWidget::closeEvent(event);
}

void Form1::tell(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora"), text, QMessageBox::Ok, this);
    box.exec();
}

void Form1::Command2_Click()
{
    // A value holding a comma or a line break would shift every later value
    // on the line, and the tracker would still answer: refuse, send nothing.
    if (const TrackerSettings::Field unsendable = TrackerLine::unsendableValue(values_)) {
        tell(QStringLiteral("Поле «%1» содержит запятую или перевод строки: трекер принял бы следующие "
                            "значения не на своих местах. Исправьте поле; ничего не отправлено.")
                 .arg(QLatin1String(boxOf(unsendable).name)));
        boxOf(unsendable).box->setFocus();
        return;
    }

    const int port = TrackerLine::portDigit(Combo1->currentText());
    PortNum = QString::number(port);
    if (port == 0) {
        tell(noPortReport(probed_));
        return;
    }

    const TrackerExchange::SendResult sent = TrackerExchange::send(MSComm1, port, values_);
    if (!sent.ok) {
        // The port is closed again; no timer starts.
        if (sent.status.kind != PortStatus::Kind::Free) {
            tell(QStringLiteral("Не удалось открыть порт %1: %2. Ничего не отправлено.")
                     .arg(MSComm::comName(port), sent.status.describe()));
        } else {
            tell(QStringLiteral("Не удалось отправить настройки в порт %1: передано %2 из %3 байт (%4).")
                     .arg(MSComm::comName(port))
                     .arg(sent.bytesSent)
                     .arg(sent.bytesTotal)
                     .arg(sent.failure));
        }
        return;
    }

    emit lineSent();

    TheData.clear();
    // One Save at a time, until its answer is judged. A disabled button hands
    // its focus on to Exit, where a second Space would end the program: the
    // focus is put away instead and comes back with the judgement.
    saveHadFocus_ = Command2->hasFocus();
    if (saveHadFocus_)
        Command2->clearFocus();
    Command2->setEnabled(false);
    // Here the reply window replaces the timer's design interval of 2000 ms.
    Timer1.setInterval(TrackerLine::ReplyWindowMs);
    Timer1.start();
}

void Form1::MSComm1_OnComm() { TrackerExchange::append(TheData, MSComm1.input()); }

void Form1::Timer1_Timer()
{
    const bool imei = TrackerLine::isImei(TheData);
    bool messageShown = false;
    if (imei) {
        TextIMEI->setText(ByteText::decode(TheData));
    } else {
        // Receive notifications still append while the message is up.
        tell(ConnectionMessage);
        messageShown = true;
        TextIMEI->setText(QString::fromLatin1(TrackerLine::ImeiPlaceholder));
    }
    Timer1.stop();
    TrackerExchange::finish(MSComm1);
    Command2->setEnabled(true);
    // Back to Save unless the operator has moved the focus on meanwhile.
    if (saveHadFocus_ && (messageShown || !focusWidget()))
        Command2->setFocus(Qt::OtherFocusReason);
    saveHadFocus_ = false;
    emit replyJudged(imei);
}

void Form1::Combo1_Edited()
{
    if (MSComm1.portOpen())
        MSComm1.setPortOpen(false);
}

void Form1::Command3_Click()
{
    Timer1.stop();  // Exit judges no answer
    QString error;
    if (!SettingsFile::write(values_, &error)) {
        tell(QStringLiteral("Не удалось сохранить настройки в файл «%1»: %2. Настройки не сохранены.")
                 .arg(SettingsFile::displayName(), error));
    }
    if (MSComm1.portOpen())
        MSComm1.setPortOpen(false);
    close();
}

void Form1::Label10_Click() { OpenWebPage(this, QStringLiteral("https://") + WebAddress); }
