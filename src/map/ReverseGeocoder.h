#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kv {

// The two address lines of the route window.
struct AddressLines {
  QString line1;  // country, state
  QString line2;  // county or city, town (village, suburb)
};

// The request to a reverse geocoding service of the viewer's own shape
// (service/rgc.php?appid=…&latitude=…&longitude=…&output=xml) and its answer: an answer with a
// "location" element gives country + state and county + town; any other answer gives nothing.
QUrl GeocodeRequestUrl(const QString& baseUrl, const QString& appId, double latitude, double longitude);
std::optional<AddressLines> ParseGeocodeAnswer(const QByteArray& xml);
// The same over a Nominatim-style service (reverse?format=xml&lat=…&lon=…).
QUrl NominatimRequestUrl(const QString& baseUrl, double latitude, double longitude);
std::optional<AddressLines> ParseNominatimAnswer(const QByteArray& xml);

// NOMINATIM_URL set to "off" (any case) turns address look-ups off: no position leaves the
// computer for them.
bool LookUpsOff(const QString& serviceUrl);

// Asks a reverse geocoding service for the address of the newest position without ever blocking
// the window: one request at a time and at most one a second, each given up after a timeout;
// a position asked for while another is on its way replaces any waiting one, answers are kept
// by position rounded to about 10 m, and an answer for a position that is no longer the newest
// is kept but not reported. GEOCODE_URL (with GEOCODE_APPID) chooses the viewer's own service
// shape; when it is empty the Nominatim-style service at NOMINATIM_URL answers, unless that is
// "off". Each request, however slowly the service answers, ends within `timeoutMs`.
class ReverseGeocoder : public QObject {
  Q_OBJECT
 public:
  explicit ReverseGeocoder(QObject* parent = nullptr);
  ~ReverseGeocoder() override;

  int timeoutMs = 5000;
  int minGapMs = 1000;

  void Request(double latitude, double longitude);
  // Forgets the newest position: nothing more is reported until the next request.
  void Cancel();
  int RequestsSent() const { return sent_; }

 Q_SIGNALS:
  // The address of the newest requested position.
  void AddressFound(double latitude, double longitude, const AddressLines& address);
  // The first position went out to the service at `host`.
  void FirstLookUp(const QString& host);

 private:
  using Key = QPair<qint64, qint64>;
  struct Point {
    double latitude = 0, longitude = 0;
    Key key;
  };
  static Key KeyOf(double latitude, double longitude);
  void SendPending();
  void Finished(QNetworkReply* reply, const Point& point, bool nominatim);

  QNetworkAccessManager* net_ = nullptr;
  QPointer<QNetworkReply> inFlight_;
  std::optional<Point> pending_;
  std::optional<Key> newest_;
  QHash<Key, AddressLines> cache_;
  qsizetype cacheBytes_ = 0;
  QElapsedTimer lastSent_;
  QTimer gap_;
  int sent_ = 0;
};

}  // namespace kv
