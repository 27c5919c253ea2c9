#!/bin/sh
# Writes the program's manual page from its own --help, so that the page and
# the help list the same options with the same texts.
#   write_manual_page.sh <program> <version> <output.1>
set -eu
program=$1
version=$2
output=$3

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
  printf '%s\n' "$help" | awk '
    # Roff text: backslashes and minus signs escaped, no line starting with a
    # control character.
    function roff(text) {
      gsub(/\\/, "\\e", text)
      gsub(/-/, "\\-", text)
      sub(/^[.'"'"']/, "\\\\\\&&", text)
      return text
    }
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
  cat <<'PAGE'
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
The README of the source tree lists the exit codes and the instrument's port access.
PAGE
} >"$output"
