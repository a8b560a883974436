/*
 * Reads each input as a profile file in both text modes through every reader, then writes one key
 * and traps when that write changed the list of section names.
 */
#include "platform/ProfileFile.h"

#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzFile(data, size, ".ini");
  for (kv::ProfileText text : {kv::ProfileText::Utf8, kv::ProfileText::Ansi}) {
    kv::ProfileFile file(path, text);
    file.GetString(QStringLiteral("USER_SETUP"), QStringLiteral("DRIVER"), QStringLiteral("x"));
    file.GetSectionNames();
    file.GetSection(QStringLiteral("Event1"));
    file.GetStruct(QStringLiteral("S"), QStringLiteral("b"), 4);
    // A write must keep every other line: read the names again and compare.
    const QStringList before = file.GetSectionNames();
    if (file.WriteString(QStringLiteral("USER_SETUP"), QStringLiteral("DRIVER"), QStringLiteral("운전자"))) {
      QStringList after = file.GetSectionNames();
      // A write into a section that was not there appends it as the last name, so dropping that
      // one leaves the two lists comparable.
      if (!before.contains(QStringLiteral("USER_SETUP"), Qt::CaseInsensitive)) after.removeLast();
      if (before != after) __builtin_trap();
    }
  }
  return 0;
}
