#!/usr/bin/env bash
# Makes the films that the media tests read, with make_film.sh, into OUT_DIR.
# They are made again only when a maker changed since the last time (a stamp
# in OUT_DIR holds the makers' checksum).
#
#   tests/media/make_test_films.sh OUT_DIR
#
#   film.mkv        36 s at 24000/1001, AAC; and the same as film.CODEC.FORMAT
#                   in the other containers and codecs (see below)
#   music.mkv       30 s of music, effects and noise, no speech
#   delayed.mp4     30 s, the sound starting 1.5 s after the video (and delayed-mkv.mkv)
#   early.ts        30 s at 25 fps, the sound starting 0.7 s before the video
#   tracks.mkv      30 s, audio stream 0 music only (AC-3), stream 1 the speech (AAC)
#   silent.mkv      2 s of video at 30000/1001 without audio
#   rate15.mkv      2 s of video at 15 fps with a tone
#   tone.mkv        5 s of video at 25 fps with a steady tone, no speech
#   subtitles.mkv   a Matroska file with one SubRip stream and nothing else
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: make_test_films.sh OUT_DIR" >&2; exit 64; }
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$out"
stamp=$(cat "$0" "$here/make_film.sh" "$here/sentences.txt" | cksum)
if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp" ]; then
  exit 0
fi
rm -f "$out/stamp"
make=$here/make_film.sh

"$make" --name film --seconds 36 --also mp4:aac --also avi:mp3 --also webm:opus --also ts:ac3 \
  --also mkv:vorbis --also mkv:flac --also wav:pcm --also mka:eac3 --also m4a:aac --also mkv:dts "$out"
"$make" --name music --seconds 30 --track aac:music "$out"
"$make" --name delayed --format mp4 --seconds 30 --audio-delay 1500 "$out"
"$make" --name delayed-mkv --format mkv --seconds 30 --audio-delay 1500 "$out"
"$make" --name early --format ts --rate 25 --seconds 30 --audio-delay -700 "$out"
"$make" --name tracks --seconds 30 --track ac3:music --track aac "$out"
ffmpeg -nostdin -v error -y -f lavfi -i "color=c=gray:s=64x36:r=30000/1001:d=2" -c:v libx264 -preset ultrafast "$out/silent.mkv"
ffmpeg -nostdin -v error -y -f lavfi -i "color=c=gray:s=64x36:r=15:d=2" -f lavfi -i "sine=f=440:d=2" \
  -c:v libx264 -preset ultrafast -c:a aac "$out/rate15.mkv"
ffmpeg -nostdin -v error -y -f lavfi -i "color=c=gray:s=64x36:r=25:d=5" -f lavfi -i "sine=f=440:d=5" \
  -c:v libx264 -preset ultrafast -c:a aac "$out/tone.mkv"
printf '1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n' >"$out/subtitles.srt"
ffmpeg -nostdin -v error -y -i "$out/subtitles.srt" -c:s srt "$out/subtitles.mkv"
echo "$stamp" >"$out/stamp"
