#pragma once
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace kv {

// Where the update server is and how long a silent server is waited for. The host may carry a
// port ("host:2121"); user and password are never logged.
struct FtpServer {
  QString host;
  QString user;
  QString password;
  int connectSeconds = 15;
  int stallSeconds = 30;  // no byte and no answer for this long ends the transfer
};

// The update server of the settings (section SERVICES).
FtpServer UpdateServerFromSettings();

enum class FtpResult {
  Ok,
  CannotConnect,
  Failed,
  TimedOut,
  Cancelled,
  TooLarge,  // more bytes came than allowed or than the server's SIZE said; none were kept
};

// FTP over libcurl for the update downloads. One connection is kept for the calls of one
// client. Every call ends early, with Cancelled, once `cancel` is set (checked by curl's progress
// callback, so a transfer stops within a moment and no thread is ever killed). Blocking: run it
// on a worker thread.
class FtpClient {
 public:
  FtpClient(FtpServer server, const std::atomic<bool>& cancel);
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  // The names in `folder` that are plain base names (PlainBaseName); others are left out.
  FtpResult List(const QString& folder, QStringList& names);
  // Fetches `folder`/`name` into `localPath`, which must not exist (a temporary name of the
  // caller's). At most `maxBytes` are taken, and no more than the size the server announced:
  // the transfer stops at the first byte over. A file shorter than announced fails. On any
  // failure the partial file is removed. `progress` gets bytes so far and the total (0 when
  // unknown).
  FtpResult Download(const QString& folder, const QString& name, const QString& localPath, qint64 maxBytes,
                     const std::function<void(qint64, qint64)>& progress = {});
  // The same into memory, for small files.
  FtpResult Fetch(const QString& folder, const QString& name, QByteArray& bytes, qint64 maxBytes);

 private:
  QByteArray Url(const QString& folder, const QString& name) const;
  FtpResult Perform();
  FtpResult Transfer(const QString& folder, const QString& name, void* sink);

  FtpServer server_;
  const std::atomic<bool>& cancel_;
  void* curl_ = nullptr;
  int lastCode_ = 0;  // curl's code of the last transfer
  std::function<void(qint64, qint64)> progress_;
};

}  // namespace kv
