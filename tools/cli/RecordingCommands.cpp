// info, csv, gpx and decrypt: the drive data of recordings, plain or encrypted.
#include "Cli.h"

#include "common/Geodesy.h"
#include "common/Messages.h"
#include "common/RecordingFormat.h"
#include "crypto/EncryptedRecording.h"
#include "map/TrackFiles.h"
#include "platform/TextCodec.h"
#include "recording/ByteSource.h"
#include "recording/RecordingInfo.h"
#include "common/TextTable.h"

#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace kv::cli {
namespace {

struct Loaded {
  // The reader's result code; callers treat a value below 2 as failure and print it with the
  // message.
  int result = 0;
  QString message;
  RecordingInfo info;
};

QString TrimmedText(const QString& text) {
  QString t = text;
  while (t.startsWith(u'\n')) t.remove(0, 1);
  while (t.endsWith(u'\n')) t.chop(1);
  return t;
}

// Reads a recording's drive data; an encrypted one is read through its deciphered header, without
// a copy, and only with its own password.
Loaded Load(const QString& path, const std::optional<QString>& password) {
  Loaded loaded;
  // The number of messages so far is noted first, so that only a message raised while reading this
  // file is reported.
  const qsizetype before = Messages().asked.size();
  if (QFileInfo(path).isFile() && IsEncryptedRecording(path)) {
    const std::optional<HiddenParts> hidden = ReadHiddenParts(path);
    // The password stored in the file decides the path: a missing or unreadable block gives an
    // empty value and falls to the plain read below.
    const QByteArray filePassword = hidden ? FilePassword(*hidden) : QByteArray();
    if (!filePassword.isEmpty()) {
      // An encrypted file given with no password option fails at once with the "file password"
      // text, before any read.
      if (!password) {
        loaded.message = TrimmedText(GetText(kTextFilePassword, 1));
        return loaded;
      }
      const std::optional<std::array<uint8_t, 128>> header =
          ToAnsi(*password) == filePassword ? DecipherHeader(*hidden, filePassword) : std::nullopt;
      if (!header) {
        loaded.message = TrimmedText(GetText(kTextWrongPassword, 1));
        return loaded;
      }
      // The source gives the deciphered header in place of the file's own, so the rest of the file
      // is read where it lies.
      PatchedHeaderSource source(path, *header);
      loaded.result = ReadRecordingInfo(source, true, loaded.info, path);
    } else {
      // A password block that does not decipher: read as it is, which the structure check refuses.
      loaded.result = ReadRecordingInfo(path, true, loaded.info, path);
    }
  } else {
    loaded.result = ReadRecordingInfo(path, true, loaded.info, path);
  }
  // The message is the last one collected, with the path's detail line removed; when nothing was
  // collected, the message stays empty.
  if (static_cast<qsizetype>(Messages().asked.size()) > before) loaded.message = Messages().LastMessage(path);
  return loaded;
}

QString Text(const char* bytes) {
  // At most 13 bytes are read, stopping at the first NUL, so a field that fills its buffer without
  // a terminator is still read within bounds.
  return QString::fromLatin1(bytes, static_cast<qsizetype>(qstrnlen(bytes, 13)));
}

QJsonObject SampleJson(int index, const MetaSample& s) {
  // Position comes twice: the raw text fields as stored, and as degrees from LatitudeDegrees and
  // LongitudeDegrees.
  return QJsonObject{
      {QStringLiteral("index"), index},
      {QStringLiteral("year"), s.gps.year},
      {QStringLiteral("month"), s.gps.month},
      {QStringLiteral("day"), s.gps.day},
      {QStringLiteral("hour"), s.gps.hour},
      {QStringLiteral("minute"), s.gps.minute},
      {QStringLiteral("second"), s.gps.second},
      {QStringLiteral("x"), s.g.x},
      {QStringLiteral("y"), s.g.y},
      {QStringLiteral("z"), s.g.z},
      {QStringLiteral("latitude"), Text(s.gps.latitude)},
      {QStringLiteral("longitude"), Text(s.gps.longitude)},
      {QStringLiteral("lat"), LatitudeDegrees(s.gps)},
      {QStringLiteral("lon"), LongitudeDegrees(s.gps)},
      {QStringLiteral("speedKmh"), s.gps.speed},
  };
}

// One recording argument with an optional password; prints usage on anything else.
std::optional<std::pair<QString, std::optional<QString>>> OneFile(const QStringList& args) {
  const Arguments parsed = Parse(args, kPasswordOptions);
  // Any count other than one file, or any unknown option, gives nullopt; the caller then prints
  // the usage text.
  if (parsed.positional.size() != 1 || !parsed.unknown.isEmpty()) return std::nullopt;
  std::optional<QString> password;
  // A password that cannot be read also gives nullopt, so Info and Csv answer it with the usage
  // text rather than code 2.
  if (!ReadPassword(parsed, password)) return std::nullopt;
  return std::pair{parsed.positional[0], password};
}

}  // namespace

int Info(const QStringList& args) {
  const auto file = OneFile(args);
  if (!file) return Usage();
  const Loaded loaded = Load(file->first, file->second);
  // Fail prints the reader's own result next to its message, so a script sees which stage refused
  // the file.
  if (loaded.result < 2) return Fail(file->first, loaded.result, loaded.message);
  QJsonArray samples;
  // Only the first sampleCount entries are printed; the index field counts from 0.
  for (int i = 0; i < loaded.info.sampleCount; ++i)
    samples.append(SampleJson(i, loaded.info.samples[static_cast<size_t>(i)]));
  PrintJson(QJsonObject{
      {QStringLiteral("file"), file->first},
      {QStringLiteral("result"), loaded.result},
      {QStringLiteral("durationMs"), static_cast<double>(loaded.info.durationMs)},
      {QStringLiteral("sampleCount"), loaded.info.sampleCount},
      {QStringLiteral("sampleRate"), loaded.info.sampleRate},
      {QStringLiteral("peakG"), loaded.info.peakG},
      {QStringLiteral("samples"), samples},
  });
  return 0;
}

int Csv(const QStringList& args) {
  const auto file = OneFile(args);
  if (!file) return Usage();
  const Loaded loaded = Load(file->first, file->second);
  if (loaded.result < 2) return Fail(file->first, loaded.result, loaded.message);
  // The CSV is printed as produced, with no JSON wrapper and no trailing line added.
  Out() << QString::fromUtf8(RecordingCsv(loaded.info));
  return 0;
}

namespace {

// The tracks of one or more recordings, as GPX or KML.
int Track(const QStringList& args, TrackFormat format) {
  const Arguments parsed = Parse(args, kPasswordOptions);
  // Takes one or more files; a single password option applies to each of them.
  if (parsed.positional.isEmpty() || !parsed.unknown.isEmpty()) return Usage();
  std::optional<QString> password;
  if (!ReadPassword(parsed, password)) return 2;
  std::vector<TrackSegment> segments;
  for (const QString& path : parsed.positional) {
    Loaded loaded = Load(path, password);
    // The first file that fails ends the command, and no track document is printed, even for the
    // files already read.
    if (loaded.result < 2) return Fail(path, loaded.result, loaded.message);
    // Each segment is named after its file name without the folder, in the order the files were
    // given.
    segments.push_back(RecordingTrack(QFileInfo(path).fileName(), loaded.info));
  }
  const QString name = QStringLiteral("Kestrivane recordings");
  Out() << QString::fromUtf8(format == TrackFormat::Kml ? KmlDocument(segments, name)
                                                        : GpxDocument(segments, name));
  return 0;
}

}  // namespace

int Gpx(const QStringList& args) {
  return Track(args, TrackFormat::Gpx);
}
int Kml(const QStringList& args) {
  return Track(args, TrackFormat::Kml);
}

int Decrypt(const QStringList& args) {
  const Arguments parsed = Parse(args, kPasswordOptions);
  if (parsed.positional.size() != 2 || !parsed.unknown.isEmpty()) return Usage();
  std::optional<QString> password;
  if (!ReadPassword(parsed, password)) return 2;
  // Decrypt needs a password, so leaving out the password option prints the usage text.
  if (!password) return Usage();
  const QString& source = parsed.positional[0];
  const QString& target = parsed.positional[1];
  // The password goes to DecryptRecording as bytes in the local code page, the same form that Load
  // compares.
  switch (DecryptRecording(source, target, ToAnsi(*password))) {
    case DecryptResult::Ok:
      Out() << target << "\n";
      return 0;
    case DecryptResult::NotEncrypted:
      return Fail(source, 0, TrimmedText(GetText(kTextMessages, kMsgNotEncrypted)));
    case DecryptResult::WrongPassword:
      return Fail(source, 0, TrimmedText(GetText(kTextWrongPassword, 1)));
    case DecryptResult::CantWrite:
      // A write failure names the target file, not the source.
      return Fail(target, 0, TrimmedText(GetText(kTextMessages, kMsgCantOpenFile)));
    case DecryptResult::CantOpen:
      break;
  }
  // CantOpen and any other result end here with the "can't open file" message for the source.
  return Fail(source, 0, TrimmedText(GetText(kTextMessages, kMsgCantOpenFile)));
}

}  // namespace kv::cli
