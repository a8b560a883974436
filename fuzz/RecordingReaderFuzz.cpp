#include "recording/ByteSource.h"
#include "recording/DashboardGeometry.h"
#include "recording/RecordingInfo.h"

#include <span>

// The reader over the bytes in memory: no file per input, so the fuzzer runs many times faster.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const QString detail = QStringLiteral("fuzz.mp4");
  kv::RecordingInfo info;
  kv::MemoryByteSource structure(bytes);
  kv::ReadRecordingInfo(structure, false, info, detail);
  kv::MemoryByteSource source(bytes);
  if (kv::ReadRecordingInfo(source, true, info, detail) == 2 && info.sampleCount > 0) {
    kv::ComputePeakG(info);
    for (int t : {-1, 0, 1, 59, 1000000}) {
      kv::UpdateCurrentPosition(info, t);
      kv::InfoLabelTexts(info, t);
    }
    for (const kv::MetaSample& s : info.samples) {
      kv::FormatCoordinate(s.gps.latitude, true);
      kv::FormatCoordinate(s.gps.longitude, false);
    }
  }
  return 0;
}
