#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace kv {

// The viewer's own version, shown in the program information window and compared with the
// update server's viewer marker.
QString ViewerVersion();

// The file name of the viewer program on the update server and in the data root's SW folder,
// and of its detached signature.
inline constexpr const char* kViewerProgramName = "Kestrivane";
inline constexpr const char* kSignatureSuffix = ".sig";

// The server folders by language (0 Korean, any other English: "/ENG").
QString FirmwareFolder(int language);
QString ViewerFolder(int language);

// A name as the server listed it, made safe to join to a local folder: a plain base name, or
// nothing for names that are empty, ".", "..", hold a separator or a control character, or are
// not valid UTF-8.
std::optional<QString> PlainBaseName(const QByteArray& listed);

// The firmware marker ("…Kestrivane_FW…"): its version is the 5 characters from position 14.
bool IsFirmwareMarker(const QString& name);
QString FirmwareMarkerVersion(const QString& name);
// A firmware file: a name containing "boot", "app" or "Zuze".
bool IsFirmwareFile(const QString& name);
// The viewer marker ("…A_Kestrivane_Viewer…"): its version is the 5 characters after the
// prefix and one separator character.
bool IsViewerMarker(const QString& name);
QString ViewerMarkerVersion(const QString& name);

// Whether a version read from the card or the running viewer equals the server's: the first 5
// characters of the card's text, the last 5 of the viewer's. An empty card version never does.
bool CardVersionIsCurrent(const QString& cardText, const QString& serverVersion);
bool ViewerVersionIsCurrent(const QString& running, const QString& serverVersion);

// The card's firmware version: the first up to 100 bytes of "<card>/Setup/ver.txt" as 8-bit
// text; empty when there is no card or no file.
QString ReadCardFirmwareVersion(char drive);

}  // namespace kv
