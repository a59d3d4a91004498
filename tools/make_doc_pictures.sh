#!/bin/bash
# The README's pictures, drawn by the program from the sample libraries: the contact sheet
# (docs/sample-sheet.png: GRSAMPLE, SAMPLE and FAMILY, a graphic of each single-graphic format
# written by make_sample_family), the first page of their PDF catalogue rendered by poppler
# (docs/sample-catalogue.png) and graphics beside their traced outlines (docs/traced-graphics.png,
# rendered by librsvg) and the colour graphic FLOWER beside the black and white of each ink rule
# (docs/colour-choices.png). Usage: tools/make_doc_pictures.sh [BUILD_DIR] (default build/dev,
# built).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/dev}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/make_sample_libraries" "$work" >/dev/null
mkdir "$work/FAMILY"
"$build/tools/make_sample_family" "$work/FAMILY"
(cd "$work" && "$build/meldix" sheet -q grsample sample FAMILY -o sample-sheet.png &&
  "$build/meldix" sheet -q grsample sample -o catalogue.pdf)
cp "$work/sample-sheet.png" "$root/docs/sample-sheet.png"
pdftoppm -r 50 -png -singlefile -f 1 "$work/catalogue.pdf" "$root/docs/sample-catalogue"
"$build/tools/traced_samples" CATFACE SUN > "$work/traced.svg"
rsvg-convert "$work/traced.svg" -o "$root/docs/traced-graphics.png"
# The colour choices: FLOWER in colour, then as black and white by default (every colour but
# white is ink), by luminance below 128 and below 200, and dithered; the files' names are the
# labels, in name order.
(cd "$work" && mkdir choices &&
  "$build/meldix" convert -q 'FAMILY/FLOWER#f8c323' --to png -o choices/colour.png &&
  "$build/meldix" convert -q 'FAMILY/FLOWER#f8c323' --to pbm -o choices/default.pbm &&
  "$build/meldix" convert -q 'FAMILY/FLOWER#f8c323' --to pbm --dither -o choices/dither.pbm &&
  for threshold in 128 200; do
    "$build/meldix" convert -q 'FAMILY/FLOWER#f8c323' --to pbm --threshold "$threshold" \
      -o "choices/threshold-$threshold.pbm"
  done &&
  "$build/meldix" sheet -q choices --columns 5 -o colour-choices.png)
cp "$work/colour-choices.png" "$root/docs/colour-choices.png"
