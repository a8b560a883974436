#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace kv {

// A packed device-independent bitmap: the 40-byte information header, the colour table and the
// pixel rows bottom-up, each padded to 4 bytes. Indexed images of up to 8 bits keep their bit
// count and colour table (1 bit for mono, 8 for indexed); everything else becomes 24-bit BGR
// (alpha is dropped: the captures it serves are opaque). Only uncompressed rows (0) are made:
// any other compression would label raw rows as compressed, so it gives nothing, as does a null
// image or one whose rows would not fit in the header's 32-bit size fields.
std::optional<QByteArray> BitmapToDib(const QImage& image, int compression = 0);

// Writes `dib` behind a 14-byte "BM" file header. 1 on success; 0 when there is no dib, it is not
// a well-formed one, or the file cannot be written. The file appears whole or not at all.
int WriteBmpFile(const QString& path, const std::optional<QByteArray>& dib);

}  // namespace kv
