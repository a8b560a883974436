#include "map/ReverseGeocoder.h"

#include "settings/ViewerSettings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <cmath>
#include <initializer_list>
#include <map>

namespace kv {
namespace {

constexpr qint64 kMaxAnswerBytes = 256 * 1024;
constexpr int kMaxCached = 4096;
// An address part longer than this is no address; the rest is dropped.
constexpr qsizetype kMaxPartChars = 200;
// All text read out of one answer, and all addresses kept, in UTF-16 bytes.
constexpr qsizetype kMaxParsedChars = 64 * 1024;
constexpr qsizetype kMaxCacheBytes = 2 * 1024 * 1024;

QString WithSlash(QString base) {
  base = base.trimmed();
  if (!base.endsWith(u'/')) base += u'/';
  return base;
}

// The text of the first element of each wanted name, and whether the container was there.
std::map<QString, QString> FirstTexts(const QByteArray& xml, QLatin1String container,
                                      std::initializer_list<const char*> names, bool* ok) {
  std::map<QString, QString> found;
  QXmlStreamReader reader(xml);
  qsizetype parsed = 0;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    // An address service has no use for a DTD; its entities are how a small answer expands to
    // gigabytes. Refused before anything of it is used.
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
      *ok = false;
      return {};
    }
    if (token != QXmlStreamReader::StartElement) continue;
    const QString name = reader.name().toString();
    bool wanted = name == container;
    for (const char* n : names) wanted = wanted || name == QLatin1String(n);
    if (!wanted || found.count(name)) continue;
    // An element that holds the others (location, addressparts) only counts as present.
    if (name == container) {
      found[name] = QString();
      continue;
    }
    const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
    parsed += text.size();
    if (parsed > kMaxParsedChars) {
      *ok = false;
      return {};
    }
    found[name] = text.trimmed().left(kMaxPartChars);
  }
  *ok = !reader.hasError();
  return found;
}

// Two parts always with their blank between, an empty part included: the lines keep one shape.
QString Join(const QString& a, const QString& b) {
  return a + u' ' + b;
}

QString FirstOf(const std::map<QString, QString>& texts, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    const auto it = texts.find(QLatin1String(n));
    if (it != texts.end() && !it->second.isEmpty()) return it->second;
  }
  return {};
}

qsizetype AddressBytes(const AddressLines& a) {
  return (a.line1.size() + a.line2.size()) * qsizetype(sizeof(QChar)) + qsizetype(sizeof(AddressLines));
}

}  // namespace

bool LookUpsOff(const QString& serviceUrl) {
  return serviceUrl.trimmed().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
}

QUrl GeocodeRequestUrl(const QString& baseUrl, const QString& appId, double latitude, double longitude) {
  QUrl url(WithSlash(baseUrl) + QStringLiteral("service/rgc.php"));
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("appid"), appId);
  q.addQueryItem(QStringLiteral("latitude"), QString::asprintf("%.6f", latitude));
  q.addQueryItem(QStringLiteral("longitude"), QString::asprintf("%.6f", longitude));
  q.addQueryItem(QStringLiteral("output"), QStringLiteral("xml"));
  url.setQuery(q);
  return url;
}

std::optional<AddressLines> ParseGeocodeAnswer(const QByteArray& xml) {
  bool ok = false;
  const auto t = FirstTexts(xml, QLatin1String("location"), {"country", "state", "county", "town"}, &ok);
  if (!t.count(QStringLiteral("location"))) return std::nullopt;  // an ErrorMesg answer
  return AddressLines{Join(FirstOf(t, {"country"}), FirstOf(t, {"state"})),
                      Join(FirstOf(t, {"county"}), FirstOf(t, {"town"}))};
}

QUrl NominatimRequestUrl(const QString& baseUrl, double latitude, double longitude) {
  QUrl url(WithSlash(baseUrl) + QStringLiteral("reverse"));
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("format"), QStringLiteral("xml"));
  q.addQueryItem(QStringLiteral("lat"), QString::asprintf("%.6f", latitude));
  q.addQueryItem(QStringLiteral("lon"), QString::asprintf("%.6f", longitude));
  q.addQueryItem(QStringLiteral("zoom"), QStringLiteral("18"));
  q.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
  url.setQuery(q);
  return url;
}

std::optional<AddressLines> ParseNominatimAnswer(const QByteArray& xml) {
  bool ok = false;
  const auto t = FirstTexts(xml, QLatin1String("addressparts"),
                            {"country", "state", "county", "city", "town", "village", "suburb"}, &ok);
  if (!t.count(QStringLiteral("addressparts"))) return std::nullopt;
  return AddressLines{Join(FirstOf(t, {"country"}), FirstOf(t, {"state"})),
                      Join(FirstOf(t, {"county", "city"}), FirstOf(t, {"town", "village", "suburb"}))};
}

ReverseGeocoder::ReverseGeocoder(QObject* parent) : QObject(parent), net_(new QNetworkAccessManager(this)) {
  gap_.setSingleShot(true);
  connect(&gap_, &QTimer::timeout, this, &ReverseGeocoder::SendPending);
}

ReverseGeocoder::~ReverseGeocoder() {
  if (inFlight_) inFlight_->abort();
}

ReverseGeocoder::Key ReverseGeocoder::KeyOf(double latitude, double longitude) {
  // 1e-4 degrees is about 11 m of latitude.
  return {std::llround(latitude * 1e4), std::llround(longitude * 1e4)};
}

void ReverseGeocoder::Request(double latitude, double longitude) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) return;
  const Key key = KeyOf(latitude, longitude);
  newest_ = key;
  if (const auto it = cache_.constFind(key); it != cache_.constEnd()) {
    pending_.reset();
    Q_EMIT AddressFound(latitude, longitude, *it);
    return;
  }
  pending_ = Point{latitude, longitude, key};
  SendPending();
}

void ReverseGeocoder::Cancel() {
  newest_.reset();
  pending_.reset();
  gap_.stop();
}

void ReverseGeocoder::SendPending() {
  if (!pending_ || inFlight_) return;  // a finishing reply sends the waiting one
  if (lastSent_.isValid() && lastSent_.elapsed() < minGapMs) {
    if (!gap_.isActive()) gap_.start(static_cast<int>(minGapMs - lastSent_.elapsed()));
    return;
  }
  const Point point = *pending_;
  pending_.reset();

  const QString geocodeUrl = ReadService(QLatin1String(service::kGeocodeUrl)).trimmed();
  const bool nominatim = geocodeUrl.isEmpty();
  const QString nominatimUrl = ReadService(QLatin1String(service::kNominatimUrl)).trimmed();
  if (nominatim && LookUpsOff(nominatimUrl)) return;  // the user keeps positions at home
  const QUrl url = nominatim
                       ? NominatimRequestUrl(nominatimUrl, point.latitude, point.longitude)
                       : GeocodeRequestUrl(geocodeUrl, ReadService(QLatin1String(service::kGeocodeAppId)),
                                           point.latitude, point.longitude);
  if (!url.isValid() || url.scheme().isEmpty()) return;
  QNetworkRequest request(url);
  request.setTransferTimeout(timeoutMs);
  // Nominatim's usage policy asks every client to name itself.
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QStringLiteral("Kestrivane/%1 (dash camera viewer)").arg(QStringLiteral(KV_VERSION)));
  QNetworkReply* reply = net_->get(request);
  inFlight_ = reply;
  lastSent_.start();
  if (sent_++ == 0) Q_EMIT FirstLookUp(url.host());
  // The transfer timeout only sees silence: a service that drips a byte now and then would hold
  // every later look-up. The whole request gets the same time.
  QTimer::singleShot(timeoutMs, reply, [reply] {
    if (reply->isRunning()) reply->abort();
  });
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxAnswerBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this,
          [this, reply, point, nominatim] { Finished(reply, point, nominatim); });
}

void ReverseGeocoder::Finished(QNetworkReply* reply, const Point& point, bool nominatim) {
  reply->deleteLater();
  if (inFlight_ == reply) inFlight_ = nullptr;
  if (reply->error() == QNetworkReply::NoError) {
    const QByteArray body = reply->read(kMaxAnswerBytes);
    const std::optional<AddressLines> lines =
        nominatim ? ParseNominatimAnswer(body) : ParseGeocodeAnswer(body);
    if (lines) {
      const qsizetype bytes = AddressBytes(*lines);
      if (cache_.size() >= kMaxCached || cacheBytes_ + bytes > kMaxCacheBytes) {
        cache_.clear();
        cacheBytes_ = 0;
      }
      if (const auto old = cache_.constFind(point.key); old != cache_.constEnd())
        cacheBytes_ -= AddressBytes(*old);
      cache_.insert(point.key, *lines);
      cacheBytes_ += bytes;
      // A late answer for a point no longer the newest is kept, not shown.
      if (newest_ && *newest_ == point.key) Q_EMIT AddressFound(point.latitude, point.longitude, *lines);
    }
  }
  if (pending_) {
    // The waiting position may have been answered meanwhile.
    if (const auto it = cache_.constFind(pending_->key); it != cache_.constEnd()) {
      const Point p = *pending_;
      pending_.reset();
      if (newest_ && *newest_ == p.key) Q_EMIT AddressFound(p.latitude, p.longitude, *it);
      return;
    }
    SendPending();
  }
}

}  // namespace kv
