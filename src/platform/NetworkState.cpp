/*
 * Reports online or offline from the override variable or from Qt's reachability backend.
 */
#include "platform/NetworkState.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace kv {

bool IsOnline() {
  if (qEnvironmentVariableIsSet("KESTRIVANE_ONLINE"))
    return qEnvironmentVariable("KESTRIVANE_ONLINE").trimmed() == QStringLiteral("1");
  // The backend plugins are loaded through the application object.
  if (!QCoreApplication::instance()) return false;
  // A backend is loaded only once; if loading fails, the answer is offline.
  if (!QNetworkInformation::instance() &&
      !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
    return false;
  const QNetworkInformation* info = QNetworkInformation::instance();
  // Unknown or partial reachability counts as offline.
  return info && info->reachability() == QNetworkInformation::Reachability::Online;
}

}  // namespace kv
