#pragma once

// A small PHP server of a test's own: php -S serving a folder (with the
// editors list /bureaucrats.txt) on one loopback port, stopped and started
// again at will while the shared test wiki keeps running.

#include "sync/curl_http_client.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QThread>

namespace velmar::test {

// php -S serving a folder with the editors list on one loopback port.
class ListServer {
public:
    explicit ListServer(const QString& folder) : m_folder(folder) {}
    ~ListServer() { stop(); }
    // Starts on port (0: a free one); true when it answers.
    bool start(int port = 0) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            m_port = port != 0 ? port : 20000 + int(QRandomGenerator::global()->bounded(30000));
            m_process.setProgram(QStringLiteral("php"));
            m_process.setArguments({QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("-t"), m_folder});
            m_process.setProcessChannelMode(QProcess::MergedChannels);
            m_process.start();
            if (!m_process.waitForStarted(5000)) return false;
            for (int i = 0; i < 50; ++i) {
                if (answers()) return true;
                if (m_process.state() != QProcess::Running) break;  // the port was taken
                QThread::msleep(100);
            }
            stop();
            if (port != 0) QThread::msleep(200);  // the same port again: give the old socket a moment
        }
        return false;
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    bool answers() const {
        TCurlHttpClient client;
        client.SetTimeouts(500, 500);
        try {
            return client.Get(url() + QStringLiteral("/bureaucrats.txt")).ok();
        } catch (const EHttpError&) {
            return false;
        }
    }
    QString m_folder;
    int m_port = 0;
    QProcess m_process;
};

}  // namespace velmar::test
