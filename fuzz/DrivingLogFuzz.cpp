#include "map/DrivingLog.h"

#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzFile(data, size, ".dat");
  kv::DrivingLog log;
  kv::ReadDrivingLog(path, log);
  return 0;
}
