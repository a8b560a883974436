#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace kv::test {

// A tiny HTTP/1.0 server on 127.0.0.1 for tests: `answer` gets each request's path and query and
// gives the body to send (200), or nothing to leave the request unanswered.
class LocalHttpServer : public QObject {
 public:
  struct Answer {
    bool respond = true;
    QByteArray body;
    QByteArray type = "text/xml; charset=utf-8";
    // Above 0: the body is promised but sent one byte per this many milliseconds, without end.
    int dripMs = 0;
  };
  std::function<Answer(const QByteArray& target)> answer = [](const QByteArray&) { return Answer{}; };
  // The status and further header lines ("Name: value\r\n") of the answer to a target; 200 and
  // none when unset.
  std::function<std::pair<int, QByteArray>(const QByteArray& target)> head;
  std::vector<QByteArray> requests;  // request targets in order
  std::vector<QByteArray> userAgents;

  LocalHttpServer() {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] { Read(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

 private:
  void Read(QTcpSocket* s) {
    QByteArray& buffer = buffers_[s];
    buffer += s->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    const QByteArray request = buffer;
    buffer.clear();
    const QList<QByteArray> lines = request.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QByteArray target = first.value(1);
    requests.push_back(target);
    for (const QByteArray& l : lines)
      if (l.toLower().startsWith("user-agent:")) userAgents.push_back(l.mid(11).trimmed());
    const Answer a = answer(target);
    if (!a.respond) return;
    if (a.dripMs > 0) {
      s->write("HTTP/1.0 200 OK\r\nContent-Type: " + a.type + "\r\nContent-Length: 100000000\r\n\r\n");
      auto* drip = new QTimer(s);
      connect(drip, &QTimer::timeout, s, [s] { s->write(" "); });
      drip->start(a.dripMs);
      return;
    }
    const auto [status, headers] = head ? head(target) : std::pair<int, QByteArray>{200, {}};
    s->write("HTTP/1.0 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
             "\r\nContent-Type: " + a.type + "\r\nContent-Length: " + QByteArray::number(a.body.size()) +
             "\r\n" + headers + "Connection: close\r\n\r\n" + a.body);
    s->disconnectFromHost();
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace kv::test
