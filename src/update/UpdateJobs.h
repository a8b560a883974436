#pragma once
#include "update/FtpClient.h"
#include "update/Signature.h"

#include <QString>

#include <atomic>
#include <functional>

namespace kv {

// What one update run ended with; the window turns it into its message.
enum class UpdateEnd {
  VersionIsCurrent,  // message 45; nothing written
  Done,              // firmware: on the card (47); viewer: ready to start (46)
  Unverified,        // viewer: kept, but its signature did not verify, so it is not started
  Failed,            // message 53; nothing half-written, old files kept
  CannotConnect,     // message 23
  Cancelled,         // the user closed the window; nothing left behind
};

struct UpdateOutcome {
  UpdateEnd end = UpdateEnd::Failed;
  QString version;      // the server's version from its marker file
  QString programPath;  // viewer: the downloaded program
  SignatureCheck signature = SignatureCheck::Missing;
  bool timedOut = false;
};

// Progress of a run in percent (0–100); called on the worker thread.
using UpdateProgress = std::function<void(int percent)>;

// The firmware of the language's folder onto the card folder `cardFolder`. Each file is fetched
// into a temporary file beside its place; only when every file is complete and app.bin and
// boot.bin are among them are the old firmware files replaced, so a failed or cancelled run
// leaves the card as it was. `cardVersion` is the card's ver.txt text.
UpdateOutcome RunFirmwareUpdate(const FtpServer& server, int language, const QString& cardFolder,
                                const QString& cardVersion, const std::atomic<bool>& cancel,
                                const UpdateProgress& progress);

// The viewer program (and its signature) of the language's folder into `swFolder`, replacing an
// earlier download only when complete. It is made executable only when its signature verifies
// against `publicKey`.
UpdateOutcome RunViewerUpdate(const FtpServer& server, int language, const QString& swFolder,
                              const QString& runningVersion, const QString& publicKey,
                              const std::atomic<bool>& cancel, const UpdateProgress& progress);

// The explanation shown when a downloaded viewer is kept but not started, in `language`.
QString UnverifiedViewerText(SignatureCheck check, const QString& path, int language);

}  // namespace kv
