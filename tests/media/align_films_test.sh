#!/usr/bin/env bash
# krel-cli align against generated films: each case moves the truth's
# subtitles as a wrong release would, aligns them back to the film's speech,
# and counts the lines that land exactly and within one frame of the truth.
# Any line further off, or missing, fails the case; the unrelated film must
# be refused with nothing written.
#
#   tests/media/align_films_test.sh KREL_CLI OUT_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: align_films_test.sh KREL_CLI OUT_DIR" >&2; exit 64; }
cli=$(realpath "$1") out=$2
here=$(cd "$(dirname "$0")" && pwd)
make=$here/make_film.sh
mkdir -p "$out"
cd "$out"

stamp=$(cat "$here/align_films_test.sh" "$make" "$here/sentences.txt" | cksum)
if [ ! -f stamp ] || [ "$(cat stamp)" != "$stamp" ]; then
  rm -f stamp
  "$make" --name film --seconds 120 . >/dev/null
  "$make" --name long --seconds 240 . >/dev/null
  "$make" --name cut --seconds 240 --cut 100000-118000 . >/dev/null
  "$make" --name other --seconds 120 --script 2 . >/dev/null
  "$make" --name late --format mp4 --seconds 120 --audio-delay 900 . >/dev/null
  "$make" --name partial --seconds 120 --mute 3,8,13 --unsubtitled 5,10,15 . >/dev/null
  "$make" --name pal --format ts --rate 25 --seconds 120 --track ac3 . >/dev/null
  # People's recorded voices with real music under all of it, and another
  # film of theirs.
  "$make" --name recorded --voice real-es --music-file hyperrogue --music-level -20 --under-every 1 \
    --seconds 120 . >/dev/null
  "$make" --name recorded-other --voice real-es --script 2 --seed 5 --music-file hyperrogue --music-level -20 \
    --under-every 1 --seconds 120 . >/dev/null
  echo "$stamp" >stamp
fi

# moved HEAD AWK_EXPR SUB: the truth's lines with their frames f mapped by
# AWK_EXPR, after the frame-rate line HEAD (none when empty).
moved() {
  { [ -z "$1" ] || printf '{1}{1}%s\r\n' "$1"
    awk -F'[{}]' -v OFS= "function m(f) { return $2 } { printf \"{%d}{%d}%s\\r\\n\", m(\$2), m(\$4), \$5 }" "$3"; }
}

failed=0
printf '%-34s %6s %9s %9s\n' case lines "exact" "within 1"
# check NAME NEW TRUTH [RATE_LINE]: every truth line, by its text, in NEW
# within one frame; NEW's first line is RATE_LINE when one is given.
check() {
  local name=$1 new=$2 truth=$3 rate_line=${4:-}
  if [ -n "$rate_line" ] && [ "$(head -1 "$new" | tr -d '\r')" != "{1}{1}$rate_line" ]; then
    echo "$name: the frame-rate line is $(head -1 "$new"), not {1}{1}$rate_line" >&2
    failed=1
  fi
  tr -d '\r' <"$new" | awk -F'[{}]' -v name="$name" '
    NR == FNR { start[$5] = $2; end[$5] = $4; next }
    { n++
      if (!($5 in start)) { print name ": line " FNR " is missing: " $0 > "/dev/stderr"; bad++; next }
      d = start[$5] - $2; e = end[$5] - $4; d = d < 0 ? -d : d; e = e < 0 ? -e : e
      if (d == 0 && e == 0) exact++
      if (d <= 1 && e <= 1) near++
      else { print name ": " $0 " came out as {" start[$5] "}{" end[$5] "}" > "/dev/stderr"; bad++ } }
    END { printf "%-34s %6d %9d %9d\n", name, n, exact, near; exit bad > 0 }' - "$truth" || failed=1
}

run() {  # run NAME ARGS...: align, which must go through
  local name=$1
  shift
  if ! "$cli" align "$@" >"$name.message" 2>&1; then
    echo "$name: align failed: $(cat "$name.message")" >&2
    failed=1
    return 1
  fi
}

# The film's own frames, 300 frames (12.5 s) late.
moved 23.976 'f + 300' film.sub >late-release.sub
run offset late-release.sub offset.sub film.mkv && check "offset +300 frames" offset.sub film.sub 23.976
# Made for a 25 fps release sped up from the film: the same frames, the rate line 25.
moved 25 'f' film.sub >pal-release.sub
run pal-release pal-release.sub pal-release.out.sub film.mkv &&
  check "25 fps release of a 23.976 film" pal-release.out.sub film.sub 23.976
# Counted at 25 fps for the film's own times, 2 s early: every frame scaled.
moved 25 'int((f * 25 * 1001 / 24000) + 0.5) - 50' film.sub >pal-times.sub
run pal-times pal-times.sub pal-times.out.sub film.mkv && check "25 fps file, same times" pal-times.out.sub film.sub 23.976
# Frames drifted by 25 / 23.976 in a file that says 23.976, 4 s late. Two
# minutes cannot tell 25 / 23.976 from 25 / 24 (0.1 % apart, 3 frames), so
# the rates are given as a user who knows them would.
moved 23.976 'int((f * 25 * 1001 / 24000) + 0.5) + 96' film.sub >drifted.sub
run drift drifted.sub drift.out.sub film.mkv --rates 25:23.976 &&
  check "drift 23.976 to 25 (--rates), +96" drift.out.sub film.sub 23.976
# The uncut film's subtitles against the film with a scene of 18 s cut out.
moved 23.976 'f + 120' long.sub >uncut.sub
run cut uncut.sub cut.out.sub cut.mkv --splits && check "cut scene (--splits)" cut.out.sub cut.sub 23.976
# Speech without subtitles and subtitles without speech.
moved 23.976 'f - 40' partial.sub >partial-release.sub
run partial partial-release.sub partial.out.sub partial.mkv && check "muted and unsubtitled lines" partial.out.sub partial.sub 23.976
# The sound starts 0.9 s after the picture: the truth is in the video's time.
moved 23.976 'f + 200' late.sub >late-sound.sub
run late-sound late-sound.sub late.out.sub late.mp4 && check "sound 0.9 s after picture" late.out.sub late.sub 23.976
# A 25 fps MPEG-TS film with AC-3 sound, its file without a frame-rate line.
moved '' 'f + 75' pal.sub >pal-plain.sub
run pal-ts pal-plain.sub pal-ts.out.sub pal.ts && check "25 fps MPEG-TS, AC-3, no rate line" pal-ts.out.sub pal.sub

# Recorded voices under music: the lines start where the voices start.
moved 23.976 'f + 200' recorded.sub >recorded-late.sub
run recorded recorded-late.sub recorded.out.sub recorded.mkv &&
  check "recorded voices, music under all" recorded.out.sub recorded.sub 23.976

# unrelated LABEL NAME SUB FILM: another film's subtitles refused, nothing written.
unrelated() {
  local status=0
  rm -f "$2.sub"
  "$cli" align "$3" "$2.sub" "$4" >"$2.message" 2>&1 || status=$?
  if [ "$status" -ne 2 ] || [ -e "$2.sub" ] || ! grep -q "refused: no clear match: " "$2.message"; then
    echo "$1: exit $status, $(cat "$2.message")" >&2
    failed=1
  else
    printf '%-34s %s\n' "$1" "refused, $(sed 's/.*no clear match: //; s/; --force.*//' "$2.message")"
  fi
}
unrelated "unrelated film" unrelated late-release.sub other.mkv
unrelated "unrelated recorded film" unrelated-recorded recorded-late.sub recorded-other.mkv
exit "$failed"
