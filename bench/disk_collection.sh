#!/bin/sh
# Times `meldix convert -r` of a collection of disk images on one thread and on every core, and
# checks that both write the same bytes. The images are C64 .d64 disks written by cc1541 (an
# independent writer), each holding PBM pictures as SEQ files, in folders of ten.
#   bench/disk_collection.sh [MELDIX] [IMAGES] [PICTURES_AN_IMAGE]
# Defaults: build/release/meldix (else build/dev/meldix), 50 images, 20 pictures each.
set -eu
meldix=${1:-}
if [ -z "$meldix" ]; then
  meldix=build/release/meldix
  [ -x "$meldix" ] || meldix=build/dev/meldix
fi
meldix=$(realpath "$meldix")
images=${2:-50}
pictures=${3:-20}
command -v cc1541 > /dev/null || { echo "cc1541 is needed (Debian package cc1541)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
i=0
while [ "$i" -lt "$images" ]; do
  shelf="disks/shelf$((i / 10))"
  mkdir -p "$shelf"
  set --
  p=0
  while [ "$p" -lt "$pictures" ]; do
    # 88 x 52 pixels of bytes that differ from picture to picture.
    { printf 'P4\n88 52\n'; head -c 572 /dev/urandom; } > "p$p.pbm"
    set -- "$@" -f "pic$p" -T SEQ -w "p$p.pbm"
    p=$((p + 1))
  done
  cc1541 -n "disk $i" "$@" "$shelf/d$i.d64" > /dev/null
  i=$((i + 1))
done
rm -f ./*.pbm
run() {
  start=$(date +%s.%N)
  "$meldix" convert disks -r --to png -o "$1" -q -j "$2"
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.3f\", $end - $start }"
}
one=$(run out1 1)
all=$(run outn "$(nproc)")
if ! diff -r out1 outn > /dev/null; then
  echo "the pictures differ between -j 1 and -j $(nproc)" >&2
  exit 1
fi
written=$(find out1 -type f | wc -l)
echo "$images images, $written pictures: -j 1 ${one} s, -j $(nproc) ${all} s, the same bytes"
