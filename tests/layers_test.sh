#!/bin/sh
# One folder, one layer. Reads "target<TAB>source" lines of the library targets and fails when
#  - a source is compiled into another target than its folder belongs to, or
#  - a file of a folder below kv_ui (platform, logic, player, playback) includes QtWidgets or PrintSupport.
list=${1:?list of target sources}
src=$(realpath -m "${2:?source folder}")
bad=0

# The target a folder of src/ belongs to.
folder_target() {
  case "$1" in
    platform/*) echo kv_platform ;;
    common/* | settings/* | crypto/* | recording/* | map/* | sdcard/* | update/*) echo kv_core ;;
    player/*) echo kv_player ;;
    playback/*) echo kv_playback ;;
    export/*) echo kv_export ;;
    ui/*/*) echo kv_ui ;;
    app/*) echo kv_app ;;
    *) echo none ;;
  esac
}

checked=0
while IFS="$(printf '\t')" read -r target file; do
  [ -n "$file" ] || continue
  file=$(realpath -m "$file")  # a source named through ../ counts where it really lies
  case "$file" in
    "$src"/*) ;;
    *) continue ;;  # generated files (moc) live in the build folder
  esac
  rel=${file#"$src"/}
  want=$(folder_target "$rel")
  checked=$((checked + 1))
  if [ "$want" != "$target" ]; then
    echo "misplaced: src/$rel is compiled into $target, but its folder belongs to $want"
    bad=1
  fi
done < "$list"

for dir in platform common settings crypto recording map sdcard update player playback export; do
  [ -d "$src/$dir" ] || continue
  for f in $(find "$src/$dir" -name '*.h' -o -name '*.cpp'); do
    if grep -q -E '#include *[<"](QtWidgets|QtPrintSupport|QWidget|QDialog|QApplication|QMessageBox|QFileDialog|QPrintDialog|QPrinter|QtWebEngine|QWebEngine)' "$f"; then
      echo "window code below the window layer: ${f#"$src"/} includes QtWidgets"
      bad=1
    fi
  done
done

[ "$bad" -eq 0 ] || exit 1
echo "layers ok: $checked sources in their folders' targets"
