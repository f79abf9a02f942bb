#pragma once

// A ser2net of the test's own on 127.0.0.1, serving one device over RFC 2217
// (plain, or inside TLS): for the suites of the network line and of
// velmora-provision. Qt Core and Network, Unix only.

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <signal.h>

inline QString freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    return QString::number(probe.serverPort());
}

// Keys for a TLS ser2net, made by openssl in a directory of the test's own:
// ca.pem (the CA that signed server.pem, for 127.0.0.1), other.pem (a CA
// that signed nothing), server.key and server.pem.
inline bool makeTlsKeys(const QString &dir)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        qWarning("openssl is not installed");
        return false;
    }
    const auto run = [&](const QStringList &arguments) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(openssl, arguments);
        const bool ok =
            p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok)
            qWarning("openssl %s: %s", qPrintable(arguments.join(QLatin1Char(' '))), p.readAll().constData());
        return ok;
    };
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile ext(dir + QStringLiteral("/ext.cnf"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    const auto args = [](const char *line) { return QString::fromLatin1(line).split(QLatin1Char(' ')); };
    return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
               + args("-keyout ca.key -out ca.pem -days 2 -subj /CN=Velmora-test-CA"))
           && run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                  + args("-keyout other.key -out other.pem -days 2 -subj /CN=Another-CA"))
           && run(QStringList{QStringLiteral("req")} + ec
                  + args("-keyout server.key -out server.csr -subj /CN=127.0.0.1"))
           && run(args("x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem "
                       "-days 2 -extfile ext.cnf"));
}

// The accepter's layers for a TLS ser2net with the keys of makeTlsKeys().
inline QString tlsLayers(const QString &dir)
{
    return QStringLiteral("ssl(key=%1/server.key,cert=%1/server.pem),").arg(dir);
}

// A ser2net of the test's own: its configuration, PID file and keys in the
// test's temporary directory, UUCP locking off (its lock files would go to
// the system's lock directory), listening on 127.0.0.1 alone, stopped by its PID.
class Ser2net
{
public:
    // device: what ser2net serves; security: the accepter's layers between
    // telnet and tcp ("" or "ssl(key=…,cert=…),"); onPort: the TCP port, for
    // a server started again where it was (empty: a free one).
    bool start(const QString &device, const QString &security = QString(), const QString &onPort = QString())
    {
        port = onPort.isEmpty() ? freePort() : onPort;
        if (port.isEmpty() || !dir.isValid())
            return false;
        const QString config = dir.filePath(QStringLiteral("ser2net.yaml"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // chardelay off: ser2net would otherwise gather the device's bytes
        // for a few character times before passing them on (3 ms a turn).
        file.write(QStringLiteral("connection: &tracker\n"
                                  "  accepter: telnet(rfc2217),%1tcp,127.0.0.1,%2\n"
                                  "  connector: serialdev,%3,115200n81,local\n"
                                  "  options:\n"
                                  "    chardelay: false\n")
                       .arg(security, port, device)
                       .toUtf8());
        file.close();
        const QString program = QStandardPaths::findExecutable(
            QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (program.isEmpty()) {
            qWarning("ser2net is not installed (bash tools/dev.sh test installs it)");
            return false;
        }
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), config,
                                QStringLiteral("-P"), dir.filePath(QStringLiteral("ser2net.pid"))});
        if (!process.waitForStarted(10000))
            return false;
        pid = pid_t(process.processId());
        return waitUntilListening(security.isEmpty());
    }
    // Connects until ser2net accepts; a plain one then offers its telnet
    // options (it has opened the device for the connection).
    bool waitUntilListening(bool plain)
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && process.state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port.toUShort());
            if (socket.waitForConnected(1000)
                && (!plain || socket.bytesAvailable() || socket.waitForReadyRead(2000)))
                return true;
            // Refused at once: ser2net is still reading its configuration.
            process.waitForFinished(20);
        }
        return false;
    }
    QString url(const QString &scheme = QStringLiteral("rfc2217")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme, port);
    }
    void freeze() { ::kill(pid, SIGSTOP); }
    void thaw() { ::kill(pid, SIGCONT); }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        thaw();
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    ~Ser2net() { stop(); }

    QTemporaryDir dir;
    QProcess process;
    QString port;
    pid_t pid = -1;
};
