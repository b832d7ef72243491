#pragma once

// A tiny HTTP server that answers badly on purpose, for the tests of the
// encyclopedia connection. It listens on 127.0.0.1 (a free port), serves one
// connection at a time with the handler given, and stops by itself after a
// number of connections or a lifetime, whichever comes first, or when
// destroyed. A handler writes whatever bytes it likes and may dawdle;
// `sleep` returns early when the server stops.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace velmar::test {

class HostileServer {
public:
    class Connection {
    public:
        Connection(int fd, const std::atomic<bool>& stop) : m_fd(fd), m_stop(stop) {}
        // The request line and headers ("GET /path HTTP/1.1\r\n...").
        QByteArray request;
        QByteArray path() const { return request.mid(request.indexOf(' ') + 1).split(' ').value(0); }
        // False once the client has gone or the server stops.
        bool send(const QByteArray& bytes) {
            qsizetype done = 0;
            while (done < bytes.size()) {
                if (m_stop) return false;
                const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
                if (n <= 0) return false;
                done += n;
            }
            return true;
        }
        // Waits ms, in small steps; false when the server stopped meanwhile.
        bool sleep(int ms) {
            for (int t = 0; t < ms && !m_stop; t += 20) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return !m_stop;
        }

    private:
        int m_fd;
        const std::atomic<bool>& m_stop;
    };
    using Handler = std::function<void(Connection&)>;

    explicit HostileServer(Handler handler, int maxConnections = 20, int lifetimeMs = 60000)
        : m_handler(std::move(handler)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 8) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this, maxConnections, lifetimeMs] { serve(maxConnections, lifetimeMs); });
    }
    ~HostileServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) ::close(m_listen);
    }
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    // "http://127.0.0.1:PORT"; empty when the server could not listen.
    QString url() const { return m_port ? QStringLiteral("http://127.0.0.1:%1").arg(m_port) : QString(); }
    int connections() const { return m_connections; }

    // An answer with a status, a type and a body, its length announced.
    static QByteArray answer(int status, const QByteArray& type, const QByteArray& body,
                             const QByteArray& extraHeaders = {}) {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders +
               "\r\n" + body;
    }

private:
    void serve(int maxConnections, int lifetimeMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs);
        while (!m_stop && m_connections < maxConnections && std::chrono::steady_clock::now() < end) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            ++m_connections;
            Connection c(fd, m_stop);
            c.request = readRequest(fd);
            m_handler(c);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
        m_stop = true;
    }
    // The head of a request (a body, if any, is not needed), within 2 s.
    QByteArray readRequest(int fd) {
        QByteArray head;
        char buf[4096];
        for (int waited = 0; waited < 2000 && !head.contains("\r\n\r\n") && head.size() < 65536; waited += 50) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, n);
        }
        return head;
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

}  // namespace velmar::test
