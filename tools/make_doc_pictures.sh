#!/bin/bash
# The README's pictures, drawn by the program from the sample libraries: the contact sheet
# (docs/sample-sheet.png: GRSAMPLE, SAMPLE and FAMILY, a graphic of each single-graphic format
# written by make_sample_family), the first page of their PDF catalogue rendered by poppler
# (docs/sample-catalogue.png) and graphics beside their traced outlines (docs/traced-graphics.png,
# rendered by librsvg). Usage: tools/make_doc_pictures.sh [BUILD_DIR] (default build/dev, built).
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
