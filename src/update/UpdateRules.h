#pragma once
#include <QByteArray>
#include <QList>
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
// A firmware file: one of the names the camera installs from the card's root ("app.bin",
// "boot.bin", "Zuze.img"); nothing else from the server goes onto the card.
bool IsFirmwareFile(const QString& name);
// The viewer marker ("…A_Kestrivane_Viewer…"): its version is the 5 characters after the
// prefix and one separator character.
bool IsViewerMarker(const QString& name);
QString ViewerMarkerVersion(const QString& name);

// The most a download may bring, whatever the server says: the viewer program, one firmware file,
// and the small files (release list, signatures) beside them.
inline constexpr qint64 kViewerMaxBytes = 512LL * 1024 * 1024;
inline constexpr qint64 kFirmwareFileMaxBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kSmallFileMaxBytes = 64LL * 1024;

// A version as dot-separated decimal numbers ("2.7.0", or "V1.23" as the camera writes it);
// nothing for any other text.
std::optional<QList<int>> ParseVersion(const QString& text);
// Whether the server's version is newer than the one in use: the first 5 characters of the
// card's text, the viewer's own version. A card without a version, or with one that is not a
// version, takes any valid server version; an equal or older one is never newer, nor is a server
// version that is not one.
bool CardNeedsVersion(const QString& cardText, const QString& serverVersion);
bool ViewerNeedsVersion(const QString& running, const QString& serverVersion);

// The card's firmware version: the first up to 100 bytes of "<card>/Setup/ver.txt" as 8-bit
// text; empty when there is no card or no file.
QString ReadCardFirmwareVersion(char drive);

}  // namespace kv
