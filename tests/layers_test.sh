#!/bin/sh
# Fails when a source of kv_platform or kv_core, or the header beside it, includes QtWidgets.
list=${1:?list of logic sources}
bad=""
while IFS= read -r src; do
  [ -n "$src" ] || continue
  for f in "$src" "${src%.cpp}.h"; do
    [ -f "$f" ] || continue
    if grep -q -E '#include *[<"](QtWidgets|QtPrintSupport|QWidget|QDialog|QApplication|QMessageBox|QFileDialog|QPrintDialog)' "$f"; then
      bad="$bad $f"
    fi
  done
done < "$list"
if [ -n "$bad" ]; then
  echo "QtWidgets included by logic sources:$bad"
  exit 1
fi
echo "layers ok: $(grep -c . "$list") sources checked"
