#pragma once

#include "link/discovery.h"
#include "link/portmap.h"
#include "link/portwatcher.h"
#include "link/trackersave.h"
#include "settings/sendrule.h"
#include "settings/trackersettings.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLineEdit;
namespace Ui {
class MainWindow;
}

// The program's one window. Its layout (geometry, captions, tooltips, fonts,
// tab order, labels tied to their boxes, names for assistive technology) is
// app/mainwindow.ui; controls carry their names as object
// names, so that tests and tools can find them.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // Runs the whole start-up before returning: settings, boxes, port discovery.
    // Every port is probed by `probe` (tests hand in one whose opens hang),
    // after start-up on threads of its own.
    explicit MainWindow(const PortMap &ports, Probe probe = probeDevice, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The working values: what Save sends and Exit stores.
    const TrackerSettings &workingValues() const { return values_; }
    // The number of the COM port last used for sending, as decimal text.
    const QString &lastPortNumber() const { return lastPortNumber_; }
    // Every byte received since the last Save's line went out.
    const QByteArray &replyBuffer() const { return save_.reply(); }
    // The Save: its port and its reply window.
    const TrackerSave &save() const { return save_; }
    // A Save's answer window is running.
    bool waitingForReply() const { return save_.isRunning(); }
    // What was found on COM1 to COM9, listed or not, and why.
    const QList<ProbedPort> &probedPorts() const { return discovery_.found(); }
    // Ports are being probed (a result may still change the list).
    bool probingPorts() const { return discovery_.isProbing(); }
    // The certificates (a PEM file) a TLS network port's server must chain
    // to, in place of the system's store; empty: the system's store.
    void setCaFile(const QString &path) { save_.setCaFile(path); }
    // The ports as they are now.
    const PortMap &ports() const { return watcher_->ports(); }

    // Follows the source's devices from now on: a port plugged in is listed,
    // one that goes is taken off the list, and no COM number moves.
    void followPorts(const PortSource &source);

    // The font of every control that names none of its own; main() makes it
    // the application's, so that no other face is matched at start-up.
    static QFont dialogFont();

    // What a Save with no answer, or with one that is no IMEI, shows, in the
    // operator's language (written in Russian as the operators know it).
    static QString connectionMessage();
    // The site the link names and opens: an address, the same in every language.
    inline static const QString WebAddress = QStringLiteral("velmora.example");

signals:
    // A Save's whole configuration line went to the port.
    void lineSent();
    // A Save's answer was judged: the IMEI shown, or the connection message closed.
    void replyJudged(bool imeiShown);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void bindEditingRules();
    void loadSettings();
    void fillBoxes();
    void listPorts();  // start-up: probe COM1 to COM9 and fill the selector
    void onPortsLooked(const QList<int> &removed);
    void probeUnlisted();  // probes the ports not listed; those that open are listed as they answer
    void onPortProbed(int comNumber, const PortStatus &status);
    void onProbesSettled();

    void onSaveClicked();
    // Puts the window in a Save's state, for one on the port so named.
    void beginSave(const QString &portName);
    // Save waits (for the answer, or for the ports' probes) / may be pressed again.
    void holdSave();
    void releaseSave(bool messageShown);
    // Says why the values may not be sent and puts the focus on the value's box.
    void refuse(const SendRule::Refusal &refusal);
    void onExitClicked();
    void onWebLinkClicked();
    void onPortSelectorEdited();
    void showOutcome(const SaveOutcome &outcome);

    void tell(const QString &text);

    // Each edit box with the value it edits (its rule: FieldRules::ruleOf);
    // messages name it by the value's label in the one table of the eight values.
    struct BoxRule
    {
        QLineEdit *box;
        TrackerSettings::Field value;
    };
    const BoxRule &boxOf(TrackerSettings::Field value) const;

    TrackerSettings values_;
    std::array<BoxRule, TrackerSettings::FieldCount> boxes_{};
    QString lastPortNumber_;
    QString savePortName_;      // the port of the Save in hand, as its messages name it
    bool inClearTold_ = false;  // warned that a plain network port sends the password in the clear
    // The one port map is the watcher's; until followPorts() it follows nothing.
    std::unique_ptr<PortWatcher> watcher_;
    PortDiscovery discovery_;
    bool reportWhenProbed_ = false;  // Save found no port: its report waits for the probes
    QString startupNotice_;
    QStringList toldLeftovers_;  // lock files left by ended programs, already told of
    bool centred_ = false;
    bool saveHadFocus_ = false;

    TrackerSave save_;

    std::unique_ptr<Ui::MainWindow> ui_;  // the controls, from mainwindow.ui
};
