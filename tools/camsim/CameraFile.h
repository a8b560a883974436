#pragma once
#include "camsim/DriveData.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace kv {

// Why the last camsim call of this thread failed, in words for a person.
QString CamSimError();

// True when an ffmpeg program is on the PATH.
bool FfmpegAvailable();

// The camera's name of a recording: drf0_YYYYMMDD_HHMMSS.mp4 (channel 0, front) or drf1_...
// (channel 1, rear), from the UTC fields of `startUtc`.
QString RecordingFileName(int channel, const QDateTime& startUtc);

// Makes an MP4 with ffmpeg: a moving test picture with `label` and a running clock from
// `startUtc` burned in, H.264 (ultrafast, yuv420p, small bit rate), no sound, major brand mp42.
// The label keeps letters, digits, blanks, '-' and '_' (anything else would be filter syntax).
// Width and height must be even. False, with the reason in CamSimError(), when ffmpeg is missing
// or fails; no partial file is left.
bool MakeVideo(const QString& out, int width, int height, int seconds, int fps, const QString& label,
               const QDateTime& startUtc);

// What the drive-data container holds.
enum class DriveDataLayout {
  Full,      // time stamps, SENS and GPSI
  TimeOnly,  // time stamps only: the viewer plays it as a recording without drive data
};

// The drive-data container the camera appends after moov: "DRVD" holding a "TIME" box of
// little-endian stamps, then (Full) "SENS" with three little-endian floats per sample and "GPSI"
// with 28 bytes per sample (12 latitude, 12 longitude, zero-padded; speed in tenths, little-endian).
// Nothing for more than 9000 samples (the viewer refuses those) or a position text over 12 bytes.
std::optional<QByteArray> DriveDataContainer(const std::vector<DriveSample>& samples,
                                             DriveDataLayout layout = DriveDataLayout::Full);

// Turns ffmpeg's MP4 into the camera's layout. The input must be ftyp (major brand mp4x), free
// of 8 bytes, mdat, moov (a version-0 mvhd first, duration non-zero) and nothing else; anything
// else is refused. ftyp grows by 8 bytes over the free box (two more compatible brands), so mdat
// follows it directly and no sample offset moves; mdat and moov are copied as they are, and the
// drive-data container is appended. With `samples` null there is no container at all.
bool ToCameraLayout(const QString& ffmpegMp4, const QString& out, const std::vector<DriveSample>* samples,
                    DriveDataLayout layout = DriveDataLayout::Full);

// The drive data of a plain camera recording as the camera wrote it; nothing when the file is
// not one, is encrypted, or has no container. Entries SENS or GPSI lack stay zero or empty.
std::optional<std::vector<DriveSample>> ReadCameraDriveData(const QString& path);

enum class DriveDataSource { Synthetic, Csv, Given, None };

struct PairOptions {
  QSize front{640, 360};
  QSize rear{480, 270};
  int seconds = 30;
  int fps = 30;
  DriveDataSource driveData = DriveDataSource::Synthetic;
  DriveDataLayout layout = DriveDataLayout::Full;
  DriveProfile profile = DriveProfile::Normal;  // Synthetic
  int seed = 0;                                 // Synthetic
  QString csvPath;                              // Csv
  std::vector<DriveSample> samples;             // Given
  QByteArray password;                          // 8-bit; empty for a plain pair
  bool withRear = true;
  // Each frame carries its own index as a block code along its bottom (ReadFrameCode reads it).
  bool frameCode = false;
};

// Bits of the frame code: frames 0 to 4095 (over two minutes at 30 fps).
inline constexpr int kFrameCodeBits = 12;

// The frame index a picture of a frame-coded recording carries, or -1 when none is readable. The
// picture is the video as shown, at any size, without letterbox bars.
int ReadFrameCode(const QImage& picture);

// Writes drf0_<start>.mp4 and (unless withRear is false) drf1_<start>.mp4 into `folder` (made
// when missing), both carrying the same drive data; with a password both are encrypted as the
// camera does. The two videos are encoded at the same time. False, with CamSimError(), on any
// failure; a file is only ever replaced whole.
bool WriteRecordingPair(const QString& folder, const QDateTime& startUtc, const PairOptions& options);

}  // namespace kv
