#pragma once
#include <QString>

#include <cstdint>
#include <vector>

namespace kv {

class ByteSource;

// One G-sensor sample, in g.
struct GSensorSample {
  double x = 0.0, y = 0.0, z = 0.0;
};

// One GPS fix with the calendar time of its sample. The position texts are the camera's own bytes
// (degrees and decimal minutes, "3735.1234", a minus sign for south or west), always terminated.
struct GpsSample {
  char latitude[13] = {};
  char longitude[13] = {};
  int32_t speed = 0;  // whole km/h
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One entry of the sample array; what the file does not supply stays zero.
struct MetaSample {
  GSensorSample g;
  GpsSample gps;
};

// The drive data of the recording now open.
struct RecordingInfo {
  int sampleCount = 0;      // entries in `samples`, at most kMaxSamples
  double sampleRate = 0.0;  // samples per second of video; 0.0 without samples
  double peakG = 0.0;       // largest G magnitude, capped at 2.0 for the graph scale
  std::vector<MetaSample> samples;
  double currentLatitude = 0.0, currentLongitude = 0.0;  // decimal degrees at the playing time
  bool hasMetadata = false;                              // kept by the main window
  float durationMs = 0;                                  // the movie duration the reader found
};

inline constexpr int kMaxSamples = 9000;

// Reads the drive data at the tail of a recording. 0: not a recording (a message was shown);
// 1: a recording with bad drive data (a message was shown; `info` is left reset); 2: usable.
// With `readData` false only the recording's structure is checked and `info` is not touched.
// With `readData` true a result of 2 replaces `info`'s data (a recording without drive data gives
// no samples). `messageDetail` is the detail line of any message, normally the recording's path.
int ReadRecordingInfo(ByteSource& source, bool readData, RecordingInfo& info, const QString& messageDetail);
// The same on a file; a file that cannot be opened gives "can't open" and 0.
int ReadRecordingInfo(const QString& path, bool readData, RecordingInfo& info, const QString& messageDetail);

// Releases the samples and clears counts, rate, peak, current position and `hasMetadata`.
void ResetRecordingInfo(RecordingInfo& info);

// The sample shown at a playing time: trunc(seconds × sampleRate), within [0, sampleCount − 1].
int SampleIndexAt(const RecordingInfo& info, double seconds);

// Sets the current position from the sample at `seconds`: 0.0 without samples; with a sample rate
// of 0.0 the previous position stays.
void UpdateCurrentPosition(RecordingInfo& info, int seconds);

// Stores the capped peak magnitude in `peakG` and returns the uncapped one.
double ComputePeakG(RecordingInfo& info);

// Decimal degrees of a sample's position texts.
double LatitudeDegrees(const GpsSample& gps);
double LongitudeDegrees(const GpsSample& gps);

}  // namespace kv
