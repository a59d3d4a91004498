#!/usr/bin/env python3
"""Peak memory of the command line on the largest sources: pictures that declare a huge size
and a library of 40,000 graphics.

Builds the release preset (build/release), writes crafted high-resolution and standard ART
files and a 40,000-graphic Print Shop library (`make_sample_libraries DIR --print-shop-count
40000`, GRBIG) into a fresh folder, and runs `meldix list FILE`, `meldix convert FILE --to ps
--fit scale`, `meldix show FILE --mode ascii` (standard output to /dev/null) and `meldix sheet
FILE` to PNG and to SVG on each under `/usr/bin/time -v`, printing the maximum resident set size
of every run against the limit of 256 MB. The sources:

  * 65,535 x 65,535, 8.4 MB of PackBits runs (the largest a header can declare);
  * 16,384 x 16,384, a 512 KB file;
  * 4,096 x 4,096 high-resolution, 32 KB: the most pixels the readers decode, so decoded;
  * 4,096 x 4,096 standard layout, 2 MB: decoded likewise (`list` reads its header only);
  * GRBIG.NAM + GRBIG.DAT, 40,000 Print Shop graphics.

A benchmark, not a test: the tests check the refusals and the limit itself.
Usage: bench/peak_memory.py [--build-dir DIR] [--keep]
Exit status 1 when a run goes over the limit.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import measured_run

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIMIT_KIB = 256 * 1024



def high_resolution(width, height):
    """A high-resolution picture of ink: each line as runs of up to 128 repeated bytes 0."""
    line = b""
    left = (width + 7) // 8
    while left > 0:
        count = min(128, left)
        line += bytes([257 - count, 0]) if count >= 2 else bytes([0, 0])
        left -= count
    return struct.pack("<6H", 0xFFFF, 300, 300, width, height, 1) + line * height


def standard(width, height):
    line_bytes = ((width + 7) // 8 + 1) // 2 * 2
    return struct.pack("<4H", 0, width, 0, height) + b"\x55" * (line_bytes * height)


PICTURES = [
    ("HUGE.ART", "65,535 x 65,535, 8.4 MB of runs", lambda: high_resolution(65535, 65535)),
    ("LARGE.ART", "16,384 x 16,384, 512 KB", lambda: high_resolution(16384, 16384)),
    ("EDGE.ART", "4,096 x 4,096 high-resolution", lambda: high_resolution(4096, 4096)),
    ("FLAT.ART", "4,096 x 4,096 standard", lambda: standard(4096, 4096)),
]
LIBRARY = ("GRBIG.NAM", "40,000-graphic library")

COMMANDS = [
    ("list", lambda name: ["list", name]),
    ("convert --fit scale", lambda name: ["convert", name, "--to", "ps", "--fit", "scale",
                                          "-o", "out-" + name[:-4], "-q", "--force"]),
    ("show --mode ascii", lambda name: ["show", name, "--mode", "ascii"]),
    ("sheet (PNG)", lambda name: ["sheet", name, "-o", "sheet-" + name[:-4] + ".png", "-q",
                                  "--force"]),
    ("sheet (SVG)", lambda name: ["sheet", name, "-o", "sheet-" + name[:-4] + ".svg", "-q",
                                  "--force"]),
]



def peak_kib(binary, arguments, folder):
    """The maximum resident set of one run in KiB, its exit status and its wall time."""
    run = measured_run.timed([binary] + arguments, folder)
    return run["peak_kib"], run["status"], run["wall"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--keep", action="store_true", help="keep the folder of sources")
    options = parser.parse_args()
    build_dir = measured_run.build(options.build_dir, ("meldix", "make_sample_libraries"))
    binary = os.path.join(build_dir, "meldix")
    make_libraries = os.path.join(build_dir, "tools", "make_sample_libraries")
    folder = tempfile.mkdtemp(prefix="meldix-peak-memory-")
    missed = False
    try:
        for name, _, make in PICTURES:
            with open(os.path.join(folder, name), "wb") as picture:
                picture.write(make())
        made = subprocess.run([make_libraries, folder, "--print-shop-count", "40000"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if made.returncode != 0:
            sys.exit(made.stderr)
        print(f"{'source':34} {'command':22} {'peak RSS':>12} {'wall':>8} {'status':>6}")
        for name, title in [(name, title) for name, title, _ in PICTURES] + [LIBRARY]:
            for command, arguments in COMMANDS:
                peak, status, wall = peak_kib(binary, arguments(name), folder)
                verdict = "PASS" if peak < LIMIT_KIB else "FAIL"
                missed |= peak >= LIMIT_KIB
                print(f"{title:34} {command:22} {peak / 1024:9.1f} MB {wall:>8} {status:>6}"
                      f"  {verdict}")
        print(f"limit: {LIMIT_KIB // 1024} MB a run")
    finally:
        if options.keep:
            print("sources kept in", folder)
        else:
            shutil.rmtree(folder)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
