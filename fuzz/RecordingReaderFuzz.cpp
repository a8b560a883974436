#include "recording/ByteSource.h"
#include "recording/RecordingInfo.h"

#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzFile(data, size, ".mp4");
  kv::RecordingInfo info;
  kv::ReadRecordingInfo(path, false, info, path);
  if (kv::ReadRecordingInfo(path, true, info, path) == 2 && info.sampleCount > 0) {
    kv::ComputePeakG(info);
    for (int t : {-1, 0, 1, 59, 1000000}) kv::UpdateCurrentPosition(info, t);
  }
  // The same bytes read through a replaced header, as an encrypted recording is read.
  std::array<uint8_t, 128> header{};
  for (size_t i = 0; i < header.size() && i < size; ++i) header[i] = data[size - 1 - i];
  kv::PatchedHeaderSource patched(path, header);
  kv::ReadRecordingInfo(patched, true, info, path);
  return 0;
}
