/*
 * Wraps one reused libcurl easy handle for FTP. List, Download and Fetch each refuse an unusable
 * host or a set cancel flag up front, then fill a Sink that says where the bytes go and how many
 * may come. Transfer builds the URL, installs Write as curl's write callback and runs Perform,
 * which turns curl's code into an FtpResult and keeps the raw code in lastCode_. Because the
 * handle is shared, each call sets DIRLISTONLY and progress_ itself.
 */
#include "update/FtpClient.h"

#include "settings/ViewerSettings.h"
#include "update/UpdateRules.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace kv {
namespace {

// A listing longer than this is not an update folder.
constexpr qsizetype kMaxListing = 1 << 20;

// Where Write puts a transfer's bytes; exactly one of text and file is set. tooLarge records that
// Write refused a piece, which Transfer reports as TooLarge even though curl itself only saw a
// write error.
struct Sink {
  QByteArray* text = nullptr;  // listing or small file
  QFile* file = nullptr;       // download
  qint64 limit = 0;            // the most bytes taken
  CURL* curl = nullptr;        // set for a file: the size the server announced bounds it too
  qint64 received = 0;
  bool tooLarge = false;
};

// The limit is the smaller of sink->limit and the size the server announced, when a handle is set
// and that size is known. Example: limit 1000, announced 600, received 500, and a piece of 200 is
// over by 100, so the whole piece is refused. Returning fewer bytes than given makes curl end the
// transfer.
size_t Write(char* data, size_t size, size_t count, void* opaque) {
  auto* sink = static_cast<Sink*>(opaque);
  const auto bytes = static_cast<qint64>(size * count);
  qint64 limit = sink->limit;
  curl_off_t announced = -1;
  if (sink->curl != nullptr &&
      curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
      announced >= 0)
    limit = std::min<qint64>(limit, announced);
  // Stopped before the first byte over: nothing of this piece is kept.
  if (bytes > limit - sink->received) {
    sink->tooLarge = true;
    return 0;
  }
  sink->received += bytes;
  if (sink->text != nullptr) {
    sink->text->append(data, bytes);
    return static_cast<size_t>(bytes);
  }
  // A short file write returns 0, which curl treats as a write error; Perform then reports Failed,
  // or Cancelled when cancel is set.
  return sink->file->write(data, bytes) == bytes ? static_cast<size_t>(bytes) : 0;
}

// A host is a name, an IPv4 address or a bracketed IPv6 address, with an optional port: nothing
// that could turn the URL into another one.
bool PlainHost(const QString& host) {
  // Only ASCII letters and digits, dots, dashes, colons and brackets pass, so a host such as "a/b"
  // or "u@h" is refused and the caller returns CannotConnect.
  if (host.isEmpty()) return false;
  for (const QChar c : host)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u':' && c != u'[' &&
        c != u']')
      return false;
  return true;
}

}  // namespace

FtpServer UpdateServerFromSettings() {
  FtpServer s;
  s.host = ReadService(QLatin1String(service::kUpdateHost)).trimmed();
  s.user = ReadService(QLatin1String(service::kUpdateUser));
  s.password = ReadService(QLatin1String(service::kUpdatePassword));
  return s;
}

FtpClient::FtpClient(FtpServer server, const std::atomic<bool>& cancel)
    : server_(std::move(server)), cancel_(cancel) {
  // curl_global_init runs once per process, before the first easy handle. A failed curl_easy_init
  // leaves curl_ null, and every public call then returns CannotConnect.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  curl_ = curl_easy_init();
}

FtpClient::~FtpClient() {
  if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

QByteArray FtpClient::Url(const QString& folder, const QString& name) const {
  QByteArray path = QUrl::toPercentEncoding(folder, "/");
  if (!path.endsWith('/')) path += '/';
  path += QUrl::toPercentEncoding(name);
  return "ftp://" + server_.host.toLatin1() + path;
}

FtpResult FtpClient::Perform() {
  auto* curl = static_cast<CURL*>(curl_);
  // The options are set on every transfer because the handle is reused; only ftp URLs are
  // accepted, and signals are off because the client runs on a worker thread.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(server_.connectSeconds));
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(server_.stallSeconds));
  // Less than 1 byte per second for stallSeconds ends the transfer as a timeout.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(server_.stallSeconds));
  const QByteArray user = server_.user.toUtf8(), password = server_.password.toUtf8();
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(
      curl, CURLOPT_XFERINFOFUNCTION,
      +[](void* opaque, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
        auto* self = static_cast<FtpClient*>(opaque);
        if (self->cancel_.load()) return 1;
        if (self->progress_) self->progress_(static_cast<qint64>(now), static_cast<qint64>(total));
        return 0;
      });
  const CURLcode code = curl_easy_perform(curl);
  lastCode_ = code;
  switch (code) {
    case CURLE_OK:
      return FtpResult::Ok;
    case CURLE_ABORTED_BY_CALLBACK:
      return FtpResult::Cancelled;
    case CURLE_FILESIZE_EXCEEDED:
      return FtpResult::TooLarge;
    case CURLE_OPERATION_TIMEDOUT:
      // An error that came after cancel was set is reported as Cancelled.
      return cancel_.load() ? FtpResult::Cancelled : FtpResult::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
      return FtpResult::CannotConnect;
    default:
      return cancel_.load() ? FtpResult::Cancelled : FtpResult::Failed;
  }
}

FtpResult FtpClient::List(const QString& folder, QStringList& names) {
  names.clear();
  if (curl_ == nullptr || !PlainHost(server_.host)) return FtpResult::CannotConnect;
  if (cancel_.load()) return FtpResult::Cancelled;
  QByteArray text;
  Sink sink;
  sink.text = &text;
  sink.limit = kMaxListing;
  auto* curl = static_cast<CURL*>(curl_);
  // Names only; Download and Fetch set this back to 0 on the shared handle.
  curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
  progress_ = nullptr;
  const FtpResult result = Transfer(folder, QString(), &sink);
  // A listing over kMaxListing ends as Failed, not TooLarge.
  if (result != FtpResult::Ok) return sink.tooLarge ? FtpResult::Failed : result;
  for (const QByteArray& line : text.split('\n'))
    if (const std::optional<QString> name = PlainBaseName(line)) names << *name;
  return FtpResult::Ok;
}

FtpResult FtpClient::Transfer(const QString& folder, const QString& name, void* opaque) {
  auto* sink = static_cast<Sink*>(opaque);
  auto* curl = static_cast<CURL*>(curl_);
  const QByteArray url = Url(folder, name);
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
  // A file whose announced size is already over the limit is not started at all.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(sink->curl != nullptr ? sink->limit : 0));
  // When the sink has no handle, as for a listing, the maximum above is 0, which curl takes as no
  // maximum, so Write alone bounds the bytes.
  FtpResult result = Perform();
  // Write's refusal is checked first, since curl reports it only as a write error.
  if (sink->tooLarge || result == FtpResult::TooLarge) return FtpResult::TooLarge;
  curl_off_t announced = -1;
  if (sink->curl != nullptr &&
      curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0) {
    // curl itself stops reading at the announced size; a server that had more to send then
    // reports the transfer as broken off.
    if (result != FtpResult::Ok && lastCode_ == CURLE_PARTIAL_FILE && sink->received >= announced)
      return FtpResult::TooLarge;
    // A clean end with a different count also fails: announced 600 and received 550 gives Failed.
    if (result == FtpResult::Ok && announced != sink->received) result = FtpResult::Failed;
  }
  return result;
}

FtpResult FtpClient::Download(const QString& folder, const QString& name, const QString& localPath,
                              qint64 maxBytes, const std::function<void(qint64, qint64)>& progress) {
  if (curl_ == nullptr || !PlainHost(server_.host)) return FtpResult::CannotConnect;
  if (cancel_.load()) return FtpResult::Cancelled;
  QFile file(localPath);
  // NewOnly makes an existing file at localPath fail the call rather than be overwritten.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return FtpResult::Failed;
  Sink sink;
  sink.file = &file;
  sink.limit = maxBytes;
  sink.curl = static_cast<CURL*>(curl_);
  curl_easy_setopt(sink.curl, CURLOPT_DIRLISTONLY, 0L);
  progress_ = progress;
  FtpResult result = Transfer(folder, name, &sink);
  progress_ = nullptr;
  if (result == FtpResult::Ok && !file.flush()) result = FtpResult::Failed;
  file.close();
  // The partial file is removed on every failure, cancellation included.
  if (result != FtpResult::Ok) file.remove();
  return result;
}

FtpResult FtpClient::Fetch(const QString& folder, const QString& name, QByteArray& bytes, qint64 maxBytes) {
  bytes.clear();
  if (curl_ == nullptr || !PlainHost(server_.host)) return FtpResult::CannotConnect;
  if (cancel_.load()) return FtpResult::Cancelled;
  Sink sink;
  sink.text = &bytes;
  sink.limit = maxBytes;
  sink.curl = static_cast<CURL*>(curl_);
  curl_easy_setopt(sink.curl, CURLOPT_DIRLISTONLY, 0L);
  progress_ = nullptr;
  const FtpResult result = Transfer(folder, name, &sink);
  // bytes is either the whole file or empty.
  if (result != FtpResult::Ok) bytes.clear();
  return result;
}

}  // namespace kv
