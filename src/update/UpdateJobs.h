#pragma once
#include "update/FtpClient.h"
#include "update/Signature.h"
#include "update/UpdateRules.h"

#include <QString>

#include <atomic>
#include <functional>

namespace kv {

// What one update run ended with; the window turns it into its message.
enum class UpdateEnd {
  VersionIsCurrent,  // message 45: the server's version is not newer; nothing written
  Done,              // firmware: on the card (47); viewer: verified and ready to start (46)
  Refused,           // the update did not pass its checks (see UpdateRefusal); nothing kept
  Failed,            // message 53; nothing half-written, old files kept
  CannotConnect,     // message 23
  Cancelled,         // the user closed the window; nothing left behind
};

// Why an update was refused.
enum class UpdateRefusal {
  None,
  NoKey,         // no key for checking updates is set
  Unsigned,      // the release list or a file has no signature on the server
  BadSignature,  // a signature does not verify
  Mismatch,      // a file or the version is not the one the signed release list gives
  TooLarge,      // a file came larger than its limit
};

struct UpdateOutcome {
  UpdateEnd end = UpdateEnd::Failed;
  UpdateRefusal refusal = UpdateRefusal::None;
  QString version;      // the server's version (from the signed list once it was read)
  QString programPath;  // viewer: the downloaded program
  bool timedOut = false;
};

// Progress of a run in percent (0–100); called on the worker thread.
using UpdateProgress = std::function<void(int percent)>;

// The most each download may bring (tests make them small).
struct UpdateLimits {
  qint64 viewerBytes = kViewerMaxBytes;
  qint64 firmwareFileBytes = kFirmwareFileMaxBytes;
  qint64 smallFileBytes = kSmallFileMaxBytes;
};

// Both runs take from the server only what its signed release list (release.txt and its .sig,
// checked against `publicKey`) names, and only a version newer than the one in use. Each file is
// fetched into a temporary file beside its place, bounded while it arrives, and must match its
// size and SHA-256 in the list and its own signature NAME.sig; only when every file passed are
// the old ones replaced, so a failed, refused or cancelled run leaves everything as it was.

// The firmware of the language's folder onto the card folder `cardFolder`: only "app.bin",
// "boot.bin" and "Zuze.img", and app.bin and boot.bin must be among them. `cardVersion` is the
// card's ver.txt text.
UpdateOutcome RunFirmwareUpdate(const FtpServer& server, int language, const QString& cardFolder,
                                const QString& cardVersion, const QString& publicKey,
                                const std::atomic<bool>& cancel, const UpdateProgress& progress,
                                const UpdateLimits& limits = {});

// The viewer program (and its signature) of the language's folder into `swFolder`, made
// executable.
UpdateOutcome RunViewerUpdate(const FtpServer& server, int language, const QString& swFolder,
                              const QString& runningVersion, const QString& publicKey,
                              const std::atomic<bool>& cancel, const UpdateProgress& progress,
                              const UpdateLimits& limits = {});

}  // namespace kv
