#!/usr/bin/env bash
# Makes a small test film with speech at known times, and writes the truth.
#
#   tests/media/make_film.sh [options] OUT_DIR
#
# Writes into OUT_DIR (NAME is --name, "film" by default):
#   NAME.EXT      the film: a 64x36 video stream at --rate (none for an audio
#                 format) and one audio track for each --track, in that order
#   NAME.speech   where people speak in the speech tracks, in the video's
#                 time after any cut: "START_MS END_MS TEXT" a line, in order
#   NAME.sounds   music and effects without speech, in the same time:
#                 "START_MS END_MS music|effect" a line, in order (music played
#                 under speech is not listed; in a film without a speech track,
#                 the music where the sentences would be is)
#   NAME.sub      the subtitles of the truth: "{START}{END}TEXT" a line, frames
#                 at --rate rounded to the nearest (halves up), one for each
#                 sentence that is whole in the film; no frame-rate line
#   .clips/       the spoken sentences, music and effects, kept for the next
#                 film made in OUT_DIR (so a second film takes a second or so)
#
# Options:
#   --name NAME          the files' name (film)
#   --format EXT         mkv (default), mp4, avi, webm, ts; audio only: wav,
#                        flac, mp3, m4a, ogg, opus, mka, ac3
#   --rate RATE          the video's frame rate and the truth's: 24000/1001
#                        (default), 25, or any N or N/M
#   --track CODEC[:WHAT] an audio track (repeatable; default one track in the
#                        format's usual codec): CODEC aac, ac3, eac3, mp3,
#                        opus, vorbis, flac, pcm, dts; WHAT speech (default)
#                        or music (the same film's music and effects with
#                        music where the sentences were, and no speech)
#   --seconds N          the story's length before any cut (90)
#   --script N           1 (default) or 2, an unrelated film
#   --cut A-B            the film leaves out the story from A to B ms, sound
#                        and picture: later sentences come B-A ms earlier, and
#                        those the cut touches are not in NAME.sub
#   --audio-delay MS     the sound starts MS ms after the video (before it
#                        when negative); the truth stays in the video's time
#                        and follows the container where it places the sound
#                        otherwise (so it holds for NAME.EXT, not for --also)
#   --mute LIST          sentences (counted from 1, comma-separated) left
#                        unspoken: their subtitles stay (subtitles without speech)
#   --unsubtitled LIST   sentences spoken but left out of NAME.sub
#   --under LEVEL        the volume of the music under some sentences (0.12,
#                        about 18 dB below the voice)
#   --under-every N      music under every N-th sentence (4; 1 for all); with
#                        --music-level, 1 is music all through the film, a
#                        piece changing every 20 to 60 s, in place of the music
#                        in the gaps, and for other N the music starts and ends
#                        0.2 to 1 s from the sentence, drawn from the seed
#   --noise LEVEL        the volume of the pink noise under everything (0.03)
#   --also FORMAT:CODEC  the same film once more with one speech track in
#                        CODEC, as NAME.CODEC.FORMAT (repeatable; the truth is
#                        the same; an audio FORMAT has no video)
#   --sample-rate HZ     48000 (default), --channels N 2 (default); with 6 a
#                        5.1 film: the dialogue alone in the front centre, the
#                        music, effects and noise in the other five (the LFE
#                        low-passed), coded with the 5.1 layout
#   --voice KIND         who speaks: espeak (default, espeak-ng's voices),
#                        flite (flite's kal, slt, rms, awb and kal16 at several
#                        speeds), real-es or real-it (prompts recorded by a
#                        person, from asterisk-core-sounds-es-wav / -it-wav,
#                        drawn from the seed, those of 0.8 to 10 s; a sentence's
#                        text is the prompt's name and its number in the film,
#                        so each is unique)
#   --density WHAT       normal (default: gaps of 0.6 to 6 s, speech about 45 %
#                        of the time), dense (gaps of 0.2 to 3.4 s, about 60 %)
#                        or sparse (gaps of 4 to 20 s, about 20 %)
#   --seed N             another film of the same script (0, the default, is
#                        today's): other gaps, sentence order, voices, prompts
#                        and music
#   --music-file SET     real music in place of the synthetic loops: hyperrogue
#                        (hyperrogue-music) or drascula (drascula-music), pieces
#                        and places in them drawn from the seed
#   --music-level DB     the music in the gaps and under the sentences at DB
#                        against the voice (RMS of each over where it plays;
#                        -10 for --music-file by default); music where the
#                        sentences would be (a music track) is at the voice's
#                        level. With it or --music-file, NAME.sounds lists all
#                        music where nobody speaks, that under the sentences too
#   --noise-color C      pink (default), white or brown
#   --snr DB             the noise at DB under the voice's RMS over its spoken
#                        parts (in place of --noise)
#   --reverb             the voice in a reverberant room (sox reverb)
#   --telephone          the voice through a telephone: 300 to 3400 Hz
#
# The levels of --music-level and --snr are against the dry voice, before
# --reverb and --telephone.
#
# Everything is placed in whole milliseconds (the sound is at a rate with a
# whole number of samples a millisecond, 8000 to 48000), so the truth is exact,
# but for what a coder adds that its container does not take back: MP3 in AVI
# (and in an .mp3 file) plays its coder's delay of about 34 ms first.
set -euo pipefail
# sox seeds its noise and dither from the clock; -R makes every film the
# same each time it is made, so that the tests read the same sound.
sox() { command sox -R "$@"; }

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
name=film format=mkv rate=24000/1001 seconds=90 script=1 cut="" delay=0
mute=",," unsubtitled=",," sample_rate=48000 channels=2 under_level=0.12 under_every=4 noise_level=0.03
tracks=() also=()
voice=espeak density=normal seed_option=0 music_set="" music_level="" noise_color=pink snr="" reverb=0 telephone=0
usage() { sed -n '3,4p' "$0" >&2; exit 64; }
while [ $# -gt 1 ]; do
  case "$1" in
    --reverb) reverb=1; shift; continue ;;
    --telephone) telephone=1; shift; continue ;;
    --voice) voice=$2 ;;
    --density) density=$2 ;;
    --seed) seed_option=$2 ;;
    --music-file) music_set=$2 ;;
    --music-level) music_level=$2 ;;
    --noise-color) noise_color=$2 ;;
    --snr) snr=$2 ;;
    --name) name=$2 ;;
    --format) format=$2 ;;
    --rate) rate=$2 ;;
    --track) tracks+=("$2") ;;
    --seconds) seconds=$2 ;;
    --script) script=$2 ;;
    --cut) cut=$2 ;;
    --audio-delay) delay=$2 ;;
    --mute) mute=",$2," ;;
    --unsubtitled) unsubtitled=",$2," ;;
    --sample-rate) sample_rate=$2 ;;
    --channels) channels=$2 ;;
    --under) under_level=$2 ;;
    --under-every) under_every=$2 ;;
    --noise) noise_level=$2 ;;
    --also) also+=("$2") ;;
    *) usage ;;
  esac
  shift 2
done
[ $# -eq 1 ] || usage
out=$1
bad() { echo "make_film: $1" >&2; exit 64; }
case "$voice" in
  espeak | flite) ;;
  real-es) prompt_dir=/usr/share/asterisk/sounds/es_MX_f_Allison ;;
  real-it) prompt_dir=/usr/share/asterisk/sounds/it_IT_m_Carlo ;;
  *) bad "unknown voice $voice" ;;
esac
case "$density" in normal | dense | sparse) ;; *) bad "unknown density $density" ;; esac
case "$noise_color" in pink | white | brown) ;; *) bad "unknown noise colour $noise_color" ;; esac
case "$music_set" in
  "") ;;
  hyperrogue) music_dir=/usr/share/hyperrogue/music ;;
  drascula) music_dir=/usr/share/scummvm/drascula/audio ;;
  *) bad "unknown music $music_set" ;;
esac
[ -z "$music_set" ] || [ -n "$music_level" ] || music_level=-10
mkdir -p "$out/.clips"
clips=$out/.clips
work=$(mktemp -d "$out/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

per_ms=$((sample_rate / 1000))
[ $((per_ms * 1000)) -eq "$sample_rate" ] || { echo "make_film: --sample-rate must be whole kHz" >&2; exit 64; }
case "$rate" in
  */*) rate_num=${rate%/*} rate_den=${rate#*/} ;;
  *) rate_num=$rate rate_den=1 ;;
esac
# format_of EXT: its video encoder in video (empty for an audio format) and
# its usual audio codec in usual.
format_of() {
  video=()
  case "$1" in
    mkv | mp4) video=(-c:v libx264 -preset ultrafast -tune stillimage) usual=aac ;;
    avi) video=(-c:v mpeg4 -q:v 10) usual=mp3 ;;
    webm) video=(-c:v libvpx -deadline realtime -cpu-used 8 -b:v 50k) usual=opus ;;
    ts) video=(-c:v mpeg2video -q:v 10) usual=ac3 ;;
    wav) usual=pcm ;;
    flac) usual=flac ;;
    mp3) usual=mp3 ;;
    m4a) usual=aac ;;
    ogg) usual=vorbis ;;
    opus) usual=opus ;;
    mka | ac3) usual=ac3 ;;
    *) echo "make_film: unknown format $1" >&2; exit 64 ;;
  esac
}
format_of "$format"
[ ${#tracks[@]} -gt 0 ] || tracks=("$usual")

# A fixed pseudo-random sequence (the minimal standard generator), so that the
# same options always give the same film on any machine.
seed=$((script * 7919 + 17))
[ "$seed_option" -eq 0 ] || seed=$(( (seed + seed_option * 104729) % 2147483646 + 1 ))
next_random() { seed=$((seed * 16807 % 2147483647)); random=$((seed % $1)); }
# A second sequence for what only the later options draw (the sentences'
# order, prompts, pieces of music), so that the first one, and with it every
# film made without them, stays as it was.
pick=$(( (script * 48271 + seed_option * 69621 + 3) % 2147483646 + 1 ))
next_pick() { pick=$((pick * 16807 % 2147483647)); random=$((pick % $1)); }
# shuffle ARRAY: the array's items in an order drawn from that sequence.
shuffle() {
  local -n items=$1
  local k item
  for ((k = ${#items[@]} - 1; k > 0; k--)); do
    next_pick $((k + 1))
    item=${items[$k]}
    items[k]=${items[$random]}
    items[random]=$item
  done
}

samples() { soxi -s "$1"; }
# to_whole_ms IN OUT: IN at the film's rate, mono, padded to a whole millisecond.
to_whole_ms() {
  sox "$1" -r "$sample_rate" -c 1 "$work/whole.wav"
  local n pad
  n=$(samples "$work/whole.wav")
  pad=$(( (per_ms - n % per_ms) % per_ms ))
  # Through a file of its own, renamed into place, as another film made in
  # the same folder at the same time may be reading the clips.
  # Its length beside it (FILE.ms), so that a film need not ask sox again.
  sox "$work/whole.wav" "$work/clip.wav" pad 0 "${pad}s"
  mv -f "$work/clip.wav" "$2"
  echo $(( (n + pad) / per_ms )) >"$work/clip.ms"
  mv -f "$work/clip.ms" "$2.ms"
}
length_ms() { echo $(( $(samples "$1") / per_ms )); }
# length_of FILE: its length in ms, in ms.
length_of() {
  if [ -f "$1.ms" ]; then read -r ms <"$1.ms"; else ms=$(length_ms "$1"); fi
}

voices=(en-us en-gb en-us+f3 en-gb-scotland en-us+m3 en-gb-x-rp+f2)
speeds=(160 175 140 190 150 170 130)
# speak INDEX TEXT KEY: the clip of sentence INDEX (from 0) of this script, in
# clip, its silence at both ends trimmed, so the truth starts and ends with
# the voice. Another seed turns the voices against the sentences, so its
# clips are named by the voice and speed and by KEY, which names the text.
speak() {
  clip=$clips/s$script-$1-$sample_rate.wav
  [ "$seed_option" -eq 0 ] || clip=$clips/e$(( $1 % 42 ))-s$script-$3-$sample_rate.wav
  if [ ! -f "$clip" ]; then
    espeak-ng -v "${voices[$1 % ${#voices[@]}]}" -s "${speeds[$1 % ${#speeds[@]}]}" -w "$work/said.wav" "$2"
    trim_voice "$work/said.wav" "$clip"
  fi
}
trim_voice() {
  sox "$1" "$work/trimmed.wav" silence 1 0.01 0.3% reverse silence 1 0.01 0.3% reverse
  to_whole_ms "$work/trimmed.wav" "$2"
}
# flite_speak INDEX TEXT KEY: the same with flite's voices, slower and faster.
flite_voices=(kal slt rms awb kal16)
stretches=(1.0 0.9 1.15 0.85 1.05 0.95 1.2)
flite_speak() {
  clip=$clips/f$(( $1 % 35 ))-s$script-$3-$sample_rate.wav
  if [ ! -f "$clip" ]; then
    flite -voice "${flite_voices[$1 % ${#flite_voices[@]}]}" --setf duration_stretch="${stretches[$1 % ${#stretches[@]}]}" \
      -t "$2" -o "$work/said.wav"
    trim_voice "$work/said.wav" "$clip"
  fi
}
# recorded PROMPT: a prompt of $prompt_dir in clip, trimmed as a sentence is.
recorded() {
  clip=$clips/$voice-${1%.wav}-$sample_rate.wav
  [ -f "$clip" ] || trim_voice "$prompt_dir/$1" "$clip"
}
# The prompts that are speech (no tones and beeps), in an order drawn from the
# seed; a film takes them in turn and starts over when it has used them all.
prompts=()
if [ -n "${prompt_dir:-}" ]; then
  mapfile -t prompts < <(cd "$prompt_dir" && printf '%s\n' *.wav | LC_ALL=C sort | grep -viE 'tone|beep|dtmf|ascending|descending')
  shuffle prompts
fi
next_prompt=0

# Music: chords of plucked strings over a held low tone and a soft beat, in
# four keys; each loop lasts 12 s, longer than any place it fills.
music_loop() {
  local clip=$clips/music$1-$sample_rate.wav
  if [ ! -f "$clip" ]; then
    local roots=(220 196 246.94 174.61) chords=() i f
    i=0
    for f in $(awk -v r="${roots[$1]}" 'BEGIN { split("1 1.25 1.5 1.3348 1.122 1.5 1.25 0.75", s); for (i = 1; i <= 8; i++) printf "%.2f\n", r * s[i] }'); do
      sox -n -r "$sample_rate" -c 3 -p synth 0.5 pluck "$f" pluck "$(awk -v f="$f" 'BEGIN { print f * 1.25 }')" \
        pluck "$(awk -v f="$f" 'BEGIN { print f * 1.5 }')" | sox - -c 1 "$work/chord$i.wav" remix 1-3 fade 0 0.5 0.2
      chords+=("$work/chord$i.wav")
      i=$((i + 1))
    done
    sox "${chords[@]}" "$work/melody.wav" repeat 2
    sox -n -r "$sample_rate" -c 1 "$work/pad.wav" synth 12 sine "$(awk -v r="${roots[$1]}" 'BEGIN { print r / 2 }')" tremolo 0.5 40 vol 0.5
    sox -n -r "$sample_rate" -c 1 "$work/tick.wav" synth 0.05 whitenoise fade 0 0.05 0.04 pad 0 0.2 vol 0.3
    sox "$work/tick.wav" "$work/beat.wav" repeat 47
    sox -m "$work/melody.wav" "$work/pad.wav" "$work/beat.wav" "$work/mix.wav" trim 0 12 fade 0.05 12 0.05
    to_whole_ms "$work/mix.wav" "$clip"
  fi
  echo "$clip"
}

# Effects: a thump, a hiss, an engine, a telephone, footsteps.
effect() {
  local clip=$clips/effect$1-$sample_rate.wav
  if [ ! -f "$clip" ]; then
    case $1 in
      0) sox -n -r "$sample_rate" -c 1 "$work/fx.wav" synth 0.4 brownnoise fade 0 0.4 0.35 ;;
      1) sox -n -r "$sample_rate" -c 1 "$work/fx.wav" synth 1.5 whitenoise band 3000 1500 fade 0.2 1.5 0.4 vol 0.5 ;;
      2) sox -n -r "$sample_rate" -c 1 "$work/fx.wav" synth 2 sawtooth 55 tremolo 6 60 lowpass 400 fade 0.3 2 0.5 ;;
      3) sox -n -r "$sample_rate" -c 1 "$work/fx.wav" synth 0.4 sine 440 sine 480 remix - pad 0 0.2 repeat 2 ;;
      4) sox -n -r "$sample_rate" -c 1 "$work/step.wav" synth 0.08 brownnoise fade 0 0.08 0.07 pad 0 0.45
         sox "$work/step.wav" "$work/fx.wav" repeat 4 ;;
    esac
    to_whole_ms "$work/fx.wav" "$clip"
  fi
  echo "$clip"
}

# Real music: music_piece LEN draws a piece of the set that lasts LEN ms or
# more, and a place in it, into piece ("FILE FROM_MS", decoded once into the
# clips at the film's rate, mono).
pieces=()
[ -z "$music_set" ] || mapfile -t pieces < <(printf '%s\n' "$music_dir"/*.ogg | LC_ALL=C sort)
declare -A piece_ms=()
music_piece() {
  local tries file clip
  for ((tries = 0; tries < 50; tries++)); do
    next_pick ${#pieces[@]}
    file=${pieces[$random]}
    clip=${file##*/}
    clip=$clips/$music_set-${clip%.ogg}-$sample_rate.wav
    if [ ! -f "$clip" ]; then
      sox "$file" -r "$sample_rate" -c 1 "$work/piece.wav"
      mv -f "$work/piece.wav" "$clip"
    fi
    if [ -z "${piece_ms[$clip]:-}" ]; then
      length_of "$clip"
      piece_ms[$clip]=$ms
    fi
    if [ "${piece_ms[$clip]}" -gt "$1" ]; then
      next_pick $((piece_ms[$clip] - $1))
      piece="$clip $random"
      return
    fi
  done
  bad "no piece of $music_set lasts $1 ms"
}

# The story: sentence i of the script at start[i] for len[i] ms, with a gap of
# 0.6 to 6 s before the next (as --density says); music in most long gaps, an
# effect in some.
mapfile -t lines < <(grep "^$script|" "$here/sentences.txt" | cut -d'|' -f2-)
order=()  # the lines in the order spoken
for ((k = 0; k < ${#lines[@]}; k++)); do order+=("$k"); done
[ "$seed_option" -eq 0 ] || shuffle order
story_ms=$((seconds * 1000))
first=$((2000 + (delay > 0 ? delay : 0)))
starts=() lens=() texts=() files=()
music=() effects=()  # "START LEN FILE" each
t=$first
i=0
while :; do
  line=${order[$((i % ${#lines[@]}))]}
  text=${lines[$line]}
  [ "$i" -lt "${#lines[@]}" ] || text="$text ($((i / ${#lines[@]} + 1)))"
  case "$voice" in
    espeak) speak $((i + seed_option)) "$text" "$line-$((i / ${#lines[@]}))" ;;
    flite) flite_speak $((i + seed_option)) "$text" "$line-$((i / ${#lines[@]}))" ;;
    *)  # the next prompt of 0.8 to 10 s, as long as a subtitle
      for ((k = 0; k < ${#prompts[@]}; k++)); do
        prompt=${prompts[$((next_prompt % ${#prompts[@]}))]}
        next_prompt=$((next_prompt + 1))
        recorded "$prompt"
        length_of "$clip"
        [ "$ms" -lt 800 ] || [ "$ms" -gt 10000 ] || break
      done
      text="${prompt%.wav} $((i + 1))" ;;
  esac
  length_of "$clip"
  len=$ms
  [ $((t + len + 500)) -le "$story_ms" ] || break
  starts+=("$t") lens+=("$len") texts+=("$text") files+=("$clip")
  case "$density" in
    normal) next_random 5400; gap=$((600 + random)) ;;
    dense) next_random 3200; gap=$((200 + random)) ;;
    sparse) next_random 16000; gap=$((4000 + random)) ;;
  esac
  end=$((t + len))
  # What falls into the gap ends 300 ms before the next sentence and the
  # story's end.
  room=$(( (end + gap < story_ms ? gap : story_ms - end) - 600 ))
  if [ "$room" -ge 1900 ] && [ $((i % 3)) -ne 2 ]; then
    next_random 4
    if [ -n "$music_set" ]; then
      music_piece "$room"
      music+=("$((end + 300)) $room $piece")
    else
      # A loop lasts 12 s; a longer gap (--density sparse) has 11.5 s of it.
      music+=("$((end + 300)) $((room < 11500 ? room : 11500)) $(music_loop "$random")")
    fi
  elif [ "$room" -ge 1200 ]; then
    next_random 5
    fx=$(effect "$random")
    length_of "$fx"
    fx_len=$ms
    [ "$fx_len" -gt "$room" ] || effects+=("$((end + 300 + (room - fx_len) / 2)) $fx_len $fx")
  fi
  t=$((end + gap))
  i=$((i + 1))
done

# track OUT SEGMENTS...: one mono track of the story's length holding each
# "START LEN FILE [FROM]" segment (in order, not overlapping; FROM ms into FILE,
# else its start) and silence between.
track() {
  local out=$1 at=0 parts=() start len file from
  shift
  for segment in "$@"; do
    read -r start len file from <<<"$segment"
    if [ -z "$from" ]; then
      parts+=("|sox -R $file -p trim 0 $((len * per_ms))s fade 0.01 $((len * per_ms))s 0.01 pad $(( (start - at) * per_ms ))s 0")
    else
      parts+=("|sox -R $file -p trim $((from * per_ms))s $((len * per_ms))s fade 0.01 $((len * per_ms))s 0.01 pad $(( (start - at) * per_ms ))s 0")
    fi
    at=$((start + len))
  done
  [ "$at" -ge "$story_ms" ] || parts+=("|sox -R -n -r $sample_rate -c 1 -p trim 0 $(( (story_ms - at) * per_ms ))s")
  sox "${parts[@]}" -r "$sample_rate" -c 1 "$out"
}

# music_for LEN LOOP: what plays LEN ms of music, "FILE [FROM]" in tune: a
# piece of the real music, else synthetic loop LOOP (LEN up to 12 s).
music_for() {
  if [ -n "$music_set" ]; then
    music_piece "$1"
    tune=$piece
  else
    tune=$(music_loop "$2")
  fi
}
speech=() instead=()  # the sentences, and music of the same lengths for a music track
for ((k = 0; k < ${#starts[@]}; k++)); do
  [[ $mute == *",$((k + 1)),"* ]] || speech+=("${starts[$k]} ${lens[$k]} ${files[$k]}")
  music_for "${lens[$k]}" $((k % 4))
  instead+=("${starts[$k]} ${lens[$k]} $tune")
done
# Under some sentences quiet music as well, as under dialogue.
under=()
if [ -n "$music_level" ] && [ "$under_every" -eq 1 ]; then
  # Music all through the story, as a score under a whole scene, in place of
  # the music in the gaps: another piece (or loop) every 20 to 60 s (11.5 s).
  music=()
  at=0
  while [ "$at" -lt "$story_ms" ]; do
    next_pick 40000
    len=$((20000 + random))
    [ -n "$music_set" ] || len=11500
    [ $((at + len)) -le "$story_ms" ] || len=$((story_ms - at))
    music_for "$len" $(( ${#under[@]} % 4 ))
    under+=("$at $len $tune")
    at=$((at + len))
  done
elif [ -n "$music_level" ]; then
  # From 0.2 to 1 s before the sentence to 0.2 to 1 s after, at most half
  # of the gap on either side, so that it starts and ends where it will and
  # not at a fixed time from the voice.
  for ((k = 0; k < ${#starts[@]}; k += under_every)); do
    before=$((k > 0 ? starts[k] - starts[k - 1] - lens[k - 1] : starts[k]))
    after=$((k + 1 < ${#starts[@]} ? starts[k + 1] - starts[k] - lens[k] : story_ms - starts[k] - lens[k]))
    next_pick 800
    lead=$((200 + random < before / 2 ? 200 + random : before / 2))
    next_pick 800
    lag=$((200 + random < after / 2 ? 200 + random : after / 2))
    music_for $((lead + lens[k] + lag)) $(( (k / under_every) % 4 ))
    under+=("$((starts[k] - lead)) $((lead + lens[k] + lag)) $tune")
  done
else
  # It starts 200 ms before the sentence and ends 200 ms after, 100 ms when
  # the gaps are dense (as short as 200 ms).
  margin=200
  [ "$density" != dense ] || margin=100
  for ((k = 0; k < ${#starts[@]}; k += under_every)); do
    music_for $((lens[k] + 2 * margin)) $(( (k / under_every) % 4 ))
    under+=("$((starts[k] - margin)) $((lens[k] + 2 * margin)) $tune")
  done
fi
track "$work/speech.wav" ${speech[@]+"${speech[@]}"}
# Only a music track plays what is in the sentences' place.
for entry in "${tracks[@]}"; do
  [ "${entry#*:}" != music ] || [ -f "$work/instead.wav" ] || track "$work/instead.wav" "${instead[@]}"
done
track "$work/music.wav" ${music[@]+"${music[@]}"}
track "$work/effects.wav" ${effects[@]+"${effects[@]}"}
track "$work/under.wav" "${under[@]}"
sox -n -r "$sample_rate" -c 1 "$work/noise.wav" synth "$((story_ms * per_ms))s" "${noise_color}noise"

# The levels: each track's against the voice's, as RMS over where each plays.
# A track is silent elsewhere, so that RMS is the whole track's less
# 10 log10 of the share of the story it plays in.
voice_file=$work/speech.wav voice_volume=1.0 instead_volume=1.0 music_volume=0.35 under_volume=$under_level
noise_volume=$noise_level mix_format=()
playing_ms() {  # playing_ms SEGMENTS...: their total length
  local total=0 start len rest
  for segment in "$@"; do
    read -r start len rest <<<"$segment"
    total=$((total + len))
  done
  echo "$total"
}
# rms_db TRACK MS: TRACK's RMS in dB over the MS ms it plays in (empty if none).
rms_db() {
  [ "$2" -gt 0 ] || return 0
  sox "$1" -n stats 2>&1 | awk -v ms="$2" -v all="$story_ms" \
    '/^RMS lev dB/ && $4 != "-inf" { printf "%.3f", $4 - 10 * log(ms / all) / log(10) }'
}
# volume_for TRACK MS DB: the volume that puts TRACK at DB against the voice.
volume_for() {
  local level
  level=$(rms_db "$1" "$2")
  if [ -z "$level" ] || [ -z "$voice_db" ]; then echo 0; return; fi
  awk -v v="$voice_db" -v l="$level" -v d="$3" 'BEGIN { printf "%.6f", exp((v + d - l) / 20 * log(10)) }'
}
if [ -n "$music_level" ] || [ -n "$snr" ] || [ "$reverb" -eq 1 ] || [ "$telephone" -eq 1 ] || [ "$channels" -eq 6 ]; then
  # Mixed in floating point, which does not clip before the film is
  # brought to its level.
  mix_format=(-e floating-point -b 32)
fi
if [ -n "$music_level" ] || [ -n "$snr" ]; then
  voice_db=$(rms_db "$work/speech.wav" "$(playing_ms ${speech[@]+"${speech[@]}"})")
  if [ -n "$music_level" ]; then
    music_volume=$(volume_for "$work/music.wav" "$(playing_ms ${music[@]+"${music[@]}"})" "$music_level")
    under_volume=$(volume_for "$work/under.wav" "$(playing_ms "${under[@]}")" "$music_level")
    [ ! -f "$work/instead.wav" ] || instead_volume=$(volume_for "$work/instead.wav" "$(playing_ms "${instead[@]}")" 0)
  fi
  [ -z "$snr" ] || noise_volume=$(volume_for "$work/noise.wav" "$story_ms" "-$snr")
fi
voice_effects=()
[ "$reverb" -eq 0 ] || voice_effects+=(reverb)
[ "$telephone" -eq 0 ] || voice_effects+=(sinc 300-3400)
if [ ${#voice_effects[@]} -gt 0 ]; then
  voice_file=$work/voice.wav
  sox "$work/speech.wav" "${mix_format[@]}" "$voice_file" "${voice_effects[@]}"
fi

# The cut and the delay, as sox trims in samples of the story.
cut_from=$story_ms cut_to=$story_ms
if [ -n "$cut" ]; then cut_from=${cut%-*} cut_to=${cut#*-}; fi
edit=(trim 0s "=$((cut_from * per_ms))s" "=$((cut_to * per_ms))s")
[ -n "$cut" ] || edit=()
film_ms=$((story_ms - (cut_to - cut_from)))
# Into the sound's own time: it starts at delay ms of the video's.
if [ "$delay" -ge 0 ]; then shift_sound=(trim "$((delay * per_ms))s"); else shift_sound=(pad "$((-delay * per_ms))s" 0); fi

# sound WHAT: the audio track of WHAT (speech or music) in $work/sound-WHAT.wav,
# stereo or as --channels says.
sound() {
  [ ! -f "$work/sound-$1.wav" ] || return 0
  local voice=$voice_file volume=$voice_volume
  [ "$1" = speech ] || voice=$work/instead.wav volume=$instead_volume
  if [ "$channels" -eq 6 ]; then
    # 5.1 in FFmpeg's order: front left, right and centre, LFE, surround
    # left and right.
    sox -m -v "$music_volume" "$work/music.wav" -v "$under_volume" "$work/under.wav" -v 0.5 "$work/effects.wav" \
      -v "$noise_volume" "$work/noise.wav" "${mix_format[@]}" -c 1 "$work/bed.wav" ${edit[@]+"${edit[@]}"}
    sox -v "$volume" "$voice" "${mix_format[@]}" "$work/centre.wav" ${edit[@]+"${edit[@]}"}
    sox "$work/bed.wav" "$work/lfe.wav" lowpass 120
    sox -M "$work/bed.wav" "$work/bed.wav" "$work/centre.wav" "$work/lfe.wav" "$work/bed.wav" "$work/bed.wav" \
      "$work/sound-$1.wav" ${shift_sound[@]+"${shift_sound[@]}"} gain -n -1
    return
  fi
  sox -m -v "$volume" "$voice" -v "$music_volume" "$work/music.wav" -v "$under_volume" "$work/under.wav" \
    -v 0.5 "$work/effects.wav" -v "$noise_volume" "$work/noise.wav" ${mix_format[@]+"${mix_format[@]}"} -c 1 \
    "$work/mixed.wav" ${edit[@]+"${edit[@]}"}
  sox "$work/mixed.wav" -c "$channels" "$work/sound-$1.wav" ${shift_sound[@]+"${shift_sound[@]}"} gain -n -1
}

codec_args() {
  case "$1" in
    aac) echo "-c:a aac -b:a 128k" ;;
    ac3) echo "-c:a ac3 -b:a 192k" ;;
    eac3) echo "-c:a eac3 -b:a 192k" ;;
    mp3) echo "-c:a libmp3lame -b:a 128k" ;;
    opus) echo "-c:a libopus -b:a 64k" ;;
    vorbis) echo "-c:a libvorbis -q:a 3" ;;
    flac) echo "-c:a flac" ;;
    pcm) echo "-c:a pcm_s16le" ;;
    dts) echo "-c:a dca -strict:a experimental" ;;
    *) echo "make_film: unknown codec $1" >&2; exit 64 ;;
  esac
}

video_offset=() audio_offset=()
if [ "$delay" -gt 0 ]; then audio_offset=(-itsoffset "$(awk -v d="$delay" 'BEGIN { printf "%.3f", d / 1000 }')"); fi
if [ "$delay" -lt 0 ]; then video_offset=(-itsoffset "$(awk -v d="$delay" 'BEGIN { printf "%.3f", -d / 1000 }')"); fi
# encode OUT FORMAT CODEC[:WHAT]...: the film in FORMAT with these tracks.
encode() {
  local out=$1 inputs=() maps=() codecs=() n=0 k=0 entry codec what args a
  format_of "$2"
  shift 2
  if [ ${#video[@]} -gt 0 ]; then
    inputs+=(${video_offset[@]+"${video_offset[@]}"} -f lavfi -i "color=c=0x404040:s=64x36:r=$rate:d=$(awk -v m="$video_ms" 'BEGIN { printf "%.3f", m / 1000 }')")
    maps+=(-map 0:v) codecs+=("${video[@]}" -g 240)
    n=1
  fi
  for entry in "$@"; do
    codec=${entry%%:*} what=speech
    [ "$codec" = "$entry" ] || what=${entry#*:}
    inputs+=(${audio_offset[@]+"${audio_offset[@]}"} -i "$work/sound-$what.wav")
    maps+=(-map "$n:a")
    read -r -a args <<<"$(codec_args "$codec")"
    for ((a = 0; a < ${#args[@]}; a += 2)); do
      codecs+=("${args[$a]}:$k" "${args[$((a + 1))]}")
    done
    [ "$channels" -ne 6 ] || codecs+=("-ch_layout:a:$k" 5.1)
    n=$((n + 1)) k=$((k + 1))
  done
  ffmpeg -nostdin -v error -y -threads 1 "${inputs[@]}" "${maps[@]}" "${codecs[@]}" "$out"
}

for entry in "${tracks[@]}"; do
  [ "${entry%%:*}" = "$entry" ] && sound speech || sound "${entry#*:}"
done
[ ${#also[@]} -eq 0 ] || sound speech
# Two encoders at a time: one for each core.
video_ms=$film_ms
encode "$out/$name.$format" "$format" "${tracks[@]}" &
for entry in ${also[@]+"${also[@]}"}; do
  [ "$(jobs -rp | wc -l)" -lt 2 ] || wait -n
  encode "$out/$name.${entry#*:}.${entry%%:*}" "${entry%%:*}" "${entry#*:}" &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n; done

# Where the container has the sound start against the video, in microseconds,
# as the streams' start times say.
sound_start_us() {
  ffprobe -v error -show_entries stream=codec_type,start_time -of csv=p=0 "$1" |
    awk -F, '$1 == "video" && v == "" { v = $2 } $1 == "audio" && a == "" { a = $2 }
             END { printf "%d", (a - v) * 1000000 + (a < v ? -0.5 : 0.5) }'
}
# A muxer may place a delayed sound otherwise than asked (FFmpeg's MPEG-TS
# muxer moves it by some 20 ms), and an encoder's priming samples move the
# start of every sound: the delay in the truth is the one the film has, the
# start of its sound less that of the same sound muxed without a delay. Not
# for a later sound in MP4, whose edit list places it as asked but hides the
# priming of one without a delay; an earlier one, though, FFmpeg's MP4 muxer
# starts with the video, as if there were no delay.
shift_ms=0
if [ "$delay" -ne 0 ] && [ ${#video[@]} -gt 0 ] && { [ "$format" != mp4 ] || [ "$delay" -lt 0 ]; }; then
  sox -n -r "$sample_rate" -c "$channels" "$work/sound-probe.wav" trim 0 1
  first_codec=${tracks[0]%%:*}
  video_offset=() audio_offset=() video_ms=1000
  format_of "$format"
  encode "$work/probe.$format" "$format" "$first_codec:probe"
  actual_us=$(sound_start_us "$out/$name.$format")
  plain_us=$(sound_start_us "$work/probe.$format")
  shift_ms=$(( (actual_us - plain_us - delay * 1000 + (actual_us >= plain_us + delay * 1000 ? 500 : -500)) / 1000 ))
fi

# The truth, in the video's time after the cut.
frame() { echo $(( ($1 * rate_num * 2 + rate_den * 1000) / (rate_den * 2000) )); }
# in_film START END: the part of the story's START to END that the film
# keeps, in its time, as "START END WHOLE" (WHOLE 0 when the cut took some).
in_film() {
  local start=$1 end=$2 cut_len=$((cut_to - cut_from))
  if [ "$end" -le "$cut_from" ]; then echo "$start $end 1"
  elif [ "$start" -ge "$cut_to" ]; then echo "$((start - cut_len)) $((end - cut_len)) 1"
  elif [ "$start" -lt "$cut_from" ]; then echo "$start $cut_from 0"
  elif [ "$end" -gt "$cut_to" ]; then echo "$cut_from $((end - cut_len)) 0"
  else echo "0 0 0"
  fi
}
: >"$out/$name.speech"
: >"$out/$name.sub"
: >"$out/$name.sounds"
first_what=music
for entry in "${tracks[@]}"; do
  [ "${entry#*:}" = music ] || first_what=speech
done
for ((k = 0; k < ${#starts[@]}; k++)); do
  read -r start end whole <<<"$(in_film "${starts[$k]}" $((starts[k] + lens[k])))"
  [ "$end" -gt "$start" ] || continue
  start=$((start + shift_ms)) end=$((end + shift_ms))
  if [ "$first_what" = music ]; then
    [ -n "$music_level" ] || echo "$start $end music" >>"$out/$name.sounds"
  elif [[ $mute != *",$((k + 1)),"* ]]; then
    echo "$start $end ${texts[$k]}" >>"$out/$name.speech"
  fi
  if [ "$whole" -eq 1 ] && [[ $unsubtitled != *",$((k + 1)),"* ]]; then
    echo "{$(frame "$start")}{$(frame "$end")}${texts[$k]}" >>"$out/$name.sub"
  fi
done
sounded=(${music[@]+"${music[@]}"} ${effects[@]+"${effects[@]}"})
[ -z "$music_level" ] || sounded=(${effects[@]+"${effects[@]}"})
for segment in ${sounded[@]+"${sounded[@]}"}; do
  read -r start len file from <<<"$segment"
  kind=music
  [[ $file != */effect* ]] || kind=effect
  read -r start end whole <<<"$(in_film "$start" $((start + len)))"
  [ "$end" -le "$start" ] || echo "$((start + shift_ms)) $((end + shift_ms)) $kind" >>"$out/$name.sounds"
done
# With --music-level, all music where nobody speaks: where some music plays
# (in the gaps, under the sentences, where they would be in a film without
# speech) and no voice does, and the cut has not taken it.
if [ -n "$music_level" ]; then
  played=(${music[@]+"${music[@]}"} "${under[@]}")
  voiced=()
  if [ "$first_what" = music ]; then played+=("${instead[@]}"); else voiced=(${speech[@]+"${speech[@]}"}); fi
  { for segment in "${played[@]}"; do read -r start len file <<<"$segment"; echo "$start 1 0"; echo "$((start + len)) -1 0"; done
    for segment in ${voiced[@]+"${voiced[@]}"}; do read -r start len file <<<"$segment"; echo "$start 0 1"; echo "$((start + len)) 0 -1"; done
    [ -z "$cut" ] || { echo "$cut_from 0 1"; echo "$cut_to 0 -1"; }
  } | sort -n -k1,1 | awk -v from="$cut_from" -v to="$cut_to" -v shift="$shift_ms" '
    function film(t) { return (t >= to ? t - (to - from) : t) + shift }
    { if ($1 != at) { on = playing > 0 && voiced == 0
                      if (on && !was) begin = at
                      if (!on && was) print film(begin), film(at), "music"
                      was = on; at = $1 }
      playing += $2; voiced += $3 }
    END { if (was) print film(begin), film(at), "music" }' >>"$out/$name.sounds"
fi
sort -n -o "$out/$name.sounds" "$out/$name.sounds"
