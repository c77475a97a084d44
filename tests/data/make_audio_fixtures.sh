#!/usr/bin/env bash
# Remakes the small MP3 fixtures of the audio tests, fuzz seeds and benchmark: pure sine tones,
# 44.1 kHz mono (the mixer's rate, so decoding needs no resampling and keeps sample timing),
# 64 kbit/s CBR with LAME's Info frame (which carries the frame count the loader checks).
#   audio_tone.mp3   440 Hz, 0.25 s, peak 0.5: the effect sound
#   audio_music.mp3  660 Hz, 0.40 s, peak 0.5: the music
# Needs sox and lame. Usage: tests/data/make_audio_fixtures.sh
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 44100 -c 1 -b 16 "$tmp/tone.wav" synth 0.25 sine 440 vol 0.5
sox -n -r 44100 -c 1 -b 16 "$tmp/music.wav" synth 0.40 sine 660 vol 0.5
lame --quiet -b 64 --noreplaygain "$tmp/tone.wav" audio_tone.mp3
lame --quiet -b 64 --noreplaygain "$tmp/music.wav" audio_music.mp3
