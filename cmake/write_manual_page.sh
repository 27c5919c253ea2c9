#!/bin/sh
# Writes the program's manual page from its own --help, so that the page and
# the help list the same options with the same texts, and its exit status
# from the README's table of exit codes, so that the two list the same codes.
#   write_manual_page.sh <program> <version> <README.md> <output.1>
set -eu
program=$1
version=$2
readme=$3
output=$4

# Roff text: backslashes and minus signs escaped, no line starting with a
# control character; Markdown's `code` in bold.
roff_functions='
    function roff(text) {
      gsub(/\\/, "\\e", text)
      gsub(/-/, "\\-", text)
      sub(/^[.'"'"']/, "\\\\\\&&", text)
      return text
    }
    function markdown(text) {
      text = roff(text)
      while (match(text, /`[^`]*`/)) {
        text = substr(text, 1, RSTART - 1) "\\fB" substr(text, RSTART + 1, RLENGTH - 2) "\\fR" substr(text, RSTART + RLENGTH)
      }
      return text
    }
'

# The help needs no display; a sanitizer build's leak report on the
# framework must not fail the build. A home of its own keeps the builder's
# saved settings (the interface language) out of the page.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
help=$(env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
           QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$program" --help)

{
  cat <<PAGE
.TH TOVRINMEASUREMENT 1 "" "TovrinMeasurement $version" "User Commands"
.SH NAME
TovrinMeasurement \\- measurement and analysis for the VMT620 bridge data\\-acquisition instrument
.SH SYNOPSIS
PAGE
  printf '%s\n' "$help" | awk "$roff_functions"'
    function flush() {
      if (term != "") {
        print ".TP"
        print "\\fB" roff(term) "\\fR"
        print roff(description)
      }
      term = ""
      description = ""
    }
    /^Usage: / {
      line = $0
      sub(/^Usage: [^ ]*/, "", line)
      print "\\fBTovrinMeasurement\\fR" roff(line)
      print ".SH DESCRIPTION"
      print "Streams samples from one or several VMT620 instruments, or from simulated devices when none is"
      print "connected, scales them into physical units, shows live waveforms, numbers and spectra, records to"
      print "checksummed \\fI.tov\\fR files, runs scheduled and triggered acquisition tasks, and replays and"
      print "exports recordings. A launch while the same user\\(aqs window runs goes to that window."
      print "The interface starts in simplified Chinese; the settings menu switches the language for the next start,"
      print "and \\fB\\-\\-language\\fR for one launch."
      next
    }
    /^[A-Z][A-Za-z ]*:$/ {
      flush()
      section = toupper(substr($0, 1, length($0) - 1))
      print ".SH " section
      next
    }
    /^  [^ ]/ {
      flush()
      line = substr($0, 3)
      if (match(line, /   */)) {
        term = substr(line, 1, RSTART - 1)
        description = substr(line, RSTART + RLENGTH)
      } else {
        term = line
      }
      next
    }
    /^   *[^ ]/ {
      line = $0
      sub(/^ */, "", line)
      description = description (description == "" ? "" : " ") line
      next
    }
    END { flush() }
  '
  echo ".SH EXIT STATUS"
  # The rows of the table that follows the line ending in "Exit codes:" in the
  # README.
  awk "$roff_functions"'
    /Exit codes:$/ { table = 1; next }
    table && /^\| *[0-9]+ *\|/ {
      split($0, cell, "|")
      code = cell[2]; meaning = cell[3]
      gsub(/^ +| +$/, "", code); gsub(/^ +| +$/, "", meaning)
      print ".TP"
      print "\\fB" code "\\fR"
      print markdown(meaning)
      rows++
      next
    }
    table && rows > 0 && !/^\|/ { exit }
    END {
      if (rows == 0) {
        print "write_manual_page.sh: no exit-code table in " FILENAME > "/dev/stderr"
        exit 1
      }
    }
  ' "$readme"
  cat <<'PAGE'
.SH ENVIRONMENT
.TP
\fBDISPLAY\fR, \fBWAYLAND_DISPLAY\fR, \fBQT_QPA_PLATFORM\fR
The display the window shows on. Without one that answers the self\-tests run on Qt's offscreen
platform, and a launch that would show the window ends with status 16.
.TP
\fBXDG_CONFIG_HOME\fR, \fBXDG_DATA_HOME\fR
Where the settings and the session logs, calibrations and other data live (see FILES).
.TP
\fBXDG_RUNTIME_DIR\fR
Holds the socket through which a later launch hands its recording to the running window; such a
launch needs no display of its own.
.TP
\fBTOVRIN_CALIBRATION_DIR\fR
The folder of the calibration archive, instead of the one under the data folder.
.SH FILES
.TP
\fI~/.config/TOVRIN/TovrinMeasurement.conf\fR
The settings: language, theme, window layout, channel and task settings.
.TP
\fI~/.local/share/TOVRIN/TovrinMeasurement/logs/\fR
One session log per launch.
.TP
\fI~/.local/share/TOVRIN/TovrinMeasurement/calibrations/\fR
The calibration archive (or the folder named by \fBTOVRIN_CALIBRATION_DIR\fR).
It is the only copy of the sensors' calibrations: back it up.
.SH SEE ALSO
\fIshare/doc/tovrin\-measurement/README.md.gz\fR under the installation prefix (\fI/usr\fR for the
Debian package), whose parts are:
PAGE
  # The README's own headings, so that the page names only parts it has.
  awk "$roff_functions"'
    /^## / { parts = parts (parts == "" ? "" : "; ") markdown(substr($0, 4)) }
    END { print parts ";" }
  ' "$readme"
  cat <<'PAGE'
the instrument's udev rule \fIlib/udev/rules.d/70\-tovrin\-vmt620.rules\fR, read by \fBudev\fR(7);
the desktop entry \fIshare/applications/com.tovrin.TovrinMeasurement.desktop\fR.
PAGE
} >"$output"
