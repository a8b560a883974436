// sign-release: the signed release list and signatures an update server folder needs.
#include "Cli.h"

#include "update/Release.h"

namespace kv::cli {

int SignReleaseCommand(const QStringList& args) {
  const Arguments parsed = Parse(args, {QStringLiteral("key")});
  const std::optional<QString> key = parsed.Option(QStringLiteral("key"));
  if (!key || !parsed.unknown.isEmpty() || parsed.positional.size() < 3) return Usage();
  QString publicKey, error;
  if (!SignRelease(parsed.positional[0], parsed.positional[1], *key, parsed.positional.mid(2), publicKey,
                   error)) {
    Err() << "sign-release: " << error << "\n";
    return 1;
  }
  Out() << "UPDATE_PUBLIC_KEY=" << publicKey << "\n";
  return 0;
}

}  // namespace kv::cli
