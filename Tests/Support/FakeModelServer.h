/*
 * Serves HTTP for tests from a QTcpServer that is created on the caller's thread and moved to a
 * dedicated QThread. The constructor blocks until that thread is listening, and the destructor
 * deletes the server there before ending the thread. On the server thread, each connection
 * collects its bytes into its own buffer until one whole request is in. The request is recorded,
 * waiting threads are woken, and the handler's reply is written before the connection is closed.
 * The test thread reads the recorded requests and connection count through accessors that take the
 * same mutex the server thread writes under.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMetaObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace testsupport {

// A small HTTP/1.1 server on an ephemeral port of a loopback address, on a thread of its own (so a test
// may block on a request to it), that answers each request as the test's handler says and records what
// came in: a model's chat completions, or the pages a browser is shown.
// Every reply closes its connection.
class FakeModelServer {
  public:
    // `method` and `path` come from the first two words of the request line, and `body` is exactly
    // Content-Length bytes.
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
    };
    struct Response {
        // Written into the status line with the reason phrase "Fake", whatever the number.
        int status = 200;
        QByteArray body;
        bool hang = false; // read the request, then never answer
        QByteArray contentType = "application/json";
        QByteArray headers; // further header lines, each ending in "\r\n"
    };
    using Handler = std::function<Response(const Request&)>;

    // The thread runs before the server is moved to it. Setup runs on that thread with a blocking
    // queued call, so `listening` and `port_` are set before the constructor goes on, and
    // capturing locals by reference is sound. On failure `stop` is called here, because no
    // destructor runs for a constructor that throws.
    explicit FakeModelServer(Handler handler,
                             const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
        : handler_(std::move(handler)), address_(address) {
        thread_.setObjectName(QStringLiteral("model server"));
        thread_.start();
        // Created without a parent, because Qt will not move an object that has one to another
        // thread.
        server_ = new QTcpServer;
        server_->moveToThread(&thread_);
        bool listening = false;
        QMetaObject::invokeMethod(
            server_,
            [&] {
                // The server itself is the context, so `accept` runs on the server thread.
                QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { accept(); });
                listening = server_->listen(address);
                port_ = server_->serverPort();
            },
            Qt::BlockingQueuedConnection);
        if (!listening) {
            stop();
            throw std::runtime_error("the fake model server could not listen");
        }
    }
    ~FakeModelServer() { stop(); }
    FakeModelServer(const FakeModelServer&) = delete;
    FakeModelServer& operator=(const FakeModelServer&) = delete;

    quint16 port() const { return port_; }
    // "http://<address>:<port>"
    std::string url() const {
        return "http://" + address_.toString().toStdString() + ":" + std::to_string(port_);
    }

    // Returns a copy taken under the lock, so the caller keeps a snapshot while more requests
    // arrive.
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int connections() const {
        std::lock_guard lock(mutex_);
        return connections_;
    }
    // Waits until `count` requests came in; false when they did not within `within`.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds within) const {
        std::unique_lock lock(mutex_);
        return requestCame_.wait_for(lock, within, [&] { return requests_.size() >= count; });
    }

    // A chat-completions reply whose message holds `content`.
    static QByteArray completion(const std::string& content) {
        // Builds one choice at index 0 with role "assistant" and finish reason "stop", serialised
        // compactly.
        const nlohmann::json reply = {{"choices",
                                       {{{"index", 0},
                                         {"message", {{"role", "assistant"}, {"content", content}}},
                                         {"finish_reason", "stop"}}}}};
        return QByteArray::fromStdString(reply.dump());
    }

  private:
    // Takes every pending connection, not just one, since a single signal may stand for several.
    void accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            {
                std::lock_guard lock(mutex_);
                ++connections_;
            }
            // Each socket gets its own buffer, kept alive by the shared pointer inside its
            // readyRead lambda.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                // A request may arrive over several reads, so `read` runs again on the growing
                // buffer each time.
                buffer->append(socket->readAll());
                read(*socket, *buffer);
            });
        }
    }

    void read(QTcpSocket& socket, QByteArray& buffer) {
        // Nothing is parsed until the blank line that ends the headers has arrived.
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        // Splitting on "\n" leaves a "\r" on each line; trimming removes it from the request line
        // and from the Content-Length value.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // Without a Content-Length header the body is taken as empty.
        qsizetype length = 0;
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("content-length:")) {
                length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
        // Waits for the whole body; for example, with the headers ending at offset 100 and a
        // length of 20, 124 bytes must be in.
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        Request request{requestLine.value(0), requestLine.value(1), buffer.mid(headerEnd + 4, length)};
        buffer.clear();
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        // The lock is already released here, so a woken `waitForRequests` can take it straight
        // away.
        requestCame_.notify_all();
        // The handler runs on the server thread without the mutex held, so it may call
        // `requests()` or `connections()`.
        const Response response = handler_(request);
        // The socket stays open and unanswered until the client gives up or the server is stopped.
        if (response.hang) {
            return;
        }
        // Content-Length is taken from the body's size; `headers` lines go after the fixed ones
        // and before the blank line.
        socket.write("HTTP/1.1 " + QByteArray::number(response.status) +
                     " Fake\r\nContent-Type: " + response.contentType +
                     "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                     "\r\n" + response.headers + "\r\n" + response.body);
        // Qt closes the connection only after the pending reply has been written.
        socket.disconnectFromHost();
    }

    // Deletes the server on its own thread, which also deletes its child sockets there, then ends
    // the thread's event loop and waits for it. It is used by both the destructor and the failed
    // constructor.
    void stop() {
        if (server_) {
            QMetaObject::invokeMethod(
                server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
            server_ = nullptr;
        }
        thread_.quit();
        thread_.wait();
    }

    Handler handler_;
    const QHostAddress address_;
    QThread thread_;
    QTcpServer* server_ = nullptr; // lives on `thread_`; the connections are its children
    quint16 port_ = 0;
    // Guards `requests_` and `connections_`, which the server thread writes and the test thread
    // reads; mutable so the const accessors can lock it.
    mutable std::mutex mutex_;
    mutable std::condition_variable requestCame_;
    std::vector<Request> requests_;
    int connections_ = 0;
};

} // namespace testsupport
