#!/bin/sh
# One folder, one layer. Reads "target<TAB>source" lines of the library targets and fails when
#  - a source is compiled into another target than its folder belongs to,
#  - a file of a folder below kv_ui (platform, logic, player, playback, export) includes
#    QtWidgets or PrintSupport,
#  - a file outside platform/ includes a POSIX or Linux system header (the operating system is
#    reached through platform/ only),
#  - a file includes a header of a folder that is not below its own in the layer order, or
#  - a window class (a QDialog or QWidget under ui/ and app/) is not final (unless another window
#    derives from it) or lacks Q_DISABLE_COPY_MOVE.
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

# The layer order, lowest first. A file may include its own folder and the folders of lower
# levels; folders of one level are independent of each other. ui/ is one folder here (its areas
# share the controls). A new folder gets a level here and a target above.
layers='
platform 0
common 1
settings 2
crypto 3
recording 4
sdcard 4
update 4
map 5
player 6
playback 7
export 7
ui 8
app 9
webengine 9
'
sources=$(find "$src" \( -name '*.h' -o -name '*.cpp' \) -type f | sort)
# shellcheck disable=SC2086  # the tree's paths hold no blanks
awk -v src="$src/" -v layers="$layers" '
  BEGIN {
    n = split(layers, rows, "\n")
    for (i = 1; i <= n; i++) if (split(rows[i], cell, " ") == 2) level[cell[1]] = cell[2]
    # The C library through <cxxx> is fine; these headers are the operating system.
    posix = "^(sys|linux|asm|asm-generic|bits|netinet|netinet6|arpa|net|blkid|scsi|mtd)/|" \
            "^(unistd|fcntl|dirent|poll|pwd|grp|termios|signal|spawn|dlfcn|pthread|semaphore|" \
            "sched|syslog|libgen|glob|fnmatch|ftw|mntent|netdb|utime|utmp|utmpx|wordexp|aio|" \
            "mqueue|strings|err|error|paths|ifaddrs|iconv|langinfo|nl_types|regex|search|" \
            "stropts|tar|cpio|ulimit|malloc|execinfo|libudev|endian|features|alloca)\\.h$"
    bad = 0
  }
  FNR == 1 { rel = substr(FILENAME, length(src) + 1); split(rel, parts, "/"); from = parts[1] }
  /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    line = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
    quote = substr(line, 1, 1)
    name = substr(line, 2)
    sub(/[">].*$/, "", name)
    # The copy engine still reads and writes through descriptors of its own; its file calls are
    # to go behind platform/ (the only file allowed here).
    if (quote == "<" && from != "platform" && name ~ posix && rel != "playback/ProgressiveCopy.cpp") {
      printf "system header outside platform/: src/%s:%d includes <%s>\n", rel, FNR, name
      bad = 1
    }
    split(name, parts, "/")
    to = parts[1]
    if (quote == "\"" && to != from && (to in level) && (from in level) && level[to] >= level[from]) {
      printf "include against the layers: src/%s:%d includes %s, but %s/ is not below %s/\n", rel, FNR, name, to, from
      bad = 1
    }
  }
  END { exit bad }
' $sources || bad=1

# Window classes: one class head per line, as clang-format writes it.
windows=$(find "$src/ui" "$src/app" -name '*.h' -type f 2>/dev/null | sort)
# shellcheck disable=SC2086
awk -v src="$src/" '
  FNR == 1 { rel = substr(FILENAME, length(src) + 1) }
  /^class [A-Za-z_0-9]+( final)? : / {
    name = $2
    head[name] = $0
    file[name] = rel
    bases = $0
    sub(/^[^:]*: /, "", bases)
    sub(/ *\{.*$/, "", bases)
    base[name] = bases
  }
  /Q_DISABLE_COPY_MOVE\(/ {
    m = $0
    sub(/^.*Q_DISABLE_COPY_MOVE\( */, "", m)
    sub(/ *\).*$/, "", m)
    sealed[m] = 1
  }
  END {
    # A window derives from a Qt widget class or from another window.
    do {
      more = 0
      for (c in base) {
        if (c in window) continue
        if (base[c] ~ /public Q(Widget|Dialog|MainWindow|Frame|AbstractButton|AbstractSlider|AbstractScrollArea)([^A-Za-z0-9_]|$)/) {
          window[c] = 1; more = 1; continue
        }
        for (w in window) if (base[c] ~ ("public " w "([^A-Za-z0-9_]|$)")) { window[c] = 1; more = 1; break }
      }
    } while (more)
    bad = 0
    for (c in window) {
      derived = 0
      for (d in base) if (base[d] ~ ("public " c "([^A-Za-z0-9_]|$)")) derived = 1
      if (!derived && head[c] !~ / final :/) {
        printf "window class not final: %s in src/%s\n", c, file[c]; bad = 1
      }
      if (!(c in sealed)) {
        printf "window class without Q_DISABLE_COPY_MOVE(%s): src/%s\n", c, file[c]; bad = 1
      }
    }
    exit bad
  }
' $windows || bad=1

[ "$bad" -eq 0 ] || exit 1
echo "layers ok: $checked sources in their folders' targets"
