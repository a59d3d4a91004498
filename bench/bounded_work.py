#!/usr/bin/env python3
"""Peak memory and CPU time of the command line on files crafted to cost a reader the most.

Builds the release preset (build/release), writes the files of tools/crafted_inputs.py into a
fresh folder, and runs each command below on one core (`taskset -c 0`) under `/usr/bin/time -v`,
printing its maximum resident set and its CPU time (user and system) against the limits every
input of at most 16 MB must keep: 256 MB and 5 s. The sources:

  * PNG text chunks: 1,000 zTXt chunks that each inflate to the file's size (1 MB and 4 MB);
  * tracing: checkerboards of 2,048 x 2,048 and 4,096 x 4,096 (PBM) and of the largest
    PrintMaster graphic, 2,040 x 255, to SVG and PDF with --trace;
  * a progressive JPEG of 4,096 x 4,096 and 30,000 tiny scans, and the largest frame the reader
    takes (8,000 x 8,000) with 256 scans;
  * GIF LZW runs: 65,535 x 16,383 (over the limit of a picture scaled while read), 16,384 x
    16,384 (the largest within it) and 8,192 x 4,096 to printshop-gs and apple2;
  * BMP runs: 32,768 x 32,768 (8.4 MB), 16,384 x 16,384, and 88 x 52 with 1 MB of runs past its
    last row;
  * the largest pictures scaled while read, as PNG and JPEG (16,384 x 16,384);
  * a 2IMG file of its signature alone;
  * a ShrinkIt archive of 16 MB whose 1,300 members of 1 MiB each are LZW/2 runs (1.3 GB
    claimed, past the archive's budget).

With --baseline BINARY (another build, an earlier commit's) each figure is run with both, the
runs interleaved, and the ratio of their CPU times is printed too; a run of either is stopped
after --timeout seconds (">" before its time). A benchmark, not a test: the tests check each
limit and refusal on its smallest file.
Usage: bench/bounded_work.py [--build-dir DIR] [--baseline BINARY] [--runs N] [--timeout S]
                             [--keep]
Exit status 1 when a run of the build measured goes over a limit.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import crafted_inputs as crafted  # noqa: E402
import measured_run  # noqa: E402

LIMIT_KIB = 256 * 1024
LIMIT_CPU_SECONDS = 5.0

SOURCES = [
    ("text1m.png", "PNG, 1,000 zTXt of 1 MB", lambda: crafted.png_text_bomb(1 << 20, 1000)),
    ("text4m.png", "PNG, 1,000 zTXt of 4 MB", lambda: crafted.png_text_bomb(4 << 20, 1000)),
    ("check2048.pbm", "checkerboard 2,048 x 2,048", lambda: crafted.pbm_checkerboard(2048, 2048)),
    ("check4096.pbm", "checkerboard 4,096 x 4,096", lambda: crafted.pbm_checkerboard(4096, 4096)),
    ("check2040.pbm", "checkerboard 2,040 x 255", lambda: crafted.pbm_checkerboard(2040, 255)),
    ("scans.jpg", "JPEG 4,096 x 4,096, 30,000 scans",
     lambda: crafted.jpeg_scan_bomb(4096, 4096, 30000)),
    ("scans256.jpg", "JPEG 8,000 x 8,000, 256 scans",
     lambda: crafted.jpeg_scan_bomb(8000, 8000, 256)),
    ("lzw.gif", "GIF LZW 65,535 x 16,383", lambda: crafted.gif_lzw_bomb(65535, 16383)),
    ("lzw16k.gif", "GIF LZW 16,384 x 16,384", lambda: crafted.gif_lzw_bomb(16384, 16384)),
    ("wide.gif", "GIF LZW 8,192 x 4,096", lambda: crafted.gif_lzw_bomb(8192, 4096)),
    ("rle32k.bmp", "BMP RLE8 32,768 x 32,768", lambda: crafted.bmp_rle8(32768, 32768)),
    ("rle16k.bmp", "BMP RLE8 16,384 x 16,384", lambda: crafted.bmp_rle8(16384, 16384)),
    ("past.bmp", "BMP RLE8 88 x 52, 1 MB past it", lambda: crafted.bmp_rle8(88, 52, 1 << 20)),
    ("flat16k.png", "PNG 16,384 x 16,384", lambda: crafted.png_grey(16384, 16384)),
    ("flat16k.jpg", "JPEG 16,384 x 16,384", lambda: crafted.jpeg_flat(16384, 16384)),
    ("tiny.2mg", "2IMG of 4 bytes", lambda: b"2IMG"),
    ("runs.shk", "ShrinkIt, 1,300 x 1 MiB of runs", lambda: crafted.shrinkit_run_bomb(1 << 20, 1300)),
]


def convert(to, *more):
    return lambda name: ["convert", name, "--to", to, *more, "-o", "out", "-q", "--force"]


LIST = ("list", lambda name: ["list", name])
SHOW = ("show --mode ascii", lambda name: ["show", name, "--mode", "ascii"])
SHEET = ("sheet (PNG)", lambda name: ["sheet", name, "-o", "sheet.png", "-q", "--force"])
SCALE = ("convert --to ps --fit scale", convert("ps", "--fit", "scale"))
PICTURE_COMMANDS = [LIST, SCALE, SHOW, SHEET]
TRACE_COMMANDS = [("convert --to svg --trace", convert("svg", "--trace")),
                  ("convert --to pdf --trace", convert("pdf", "--trace"))]

COMMANDS = {
    "text1m.png": PICTURE_COMMANDS,
    "text4m.png": PICTURE_COMMANDS,
    "check2048.pbm": TRACE_COMMANDS,
    "check4096.pbm": TRACE_COMMANDS[:1],
    "check2040.pbm": TRACE_COMMANDS,
    "scans.jpg": [SCALE, SHOW],
    "scans256.jpg": [SCALE],
    "lzw.gif": [SCALE],
    "lzw16k.gif": [SCALE],
    "wide.gif": [("convert --to gs --fit scale", convert("printshop-gs", "--fit", "scale")),
                 ("convert --to apple2 --fit scale", convert("apple2", "--fit", "scale"))],
    "rle32k.bmp": [LIST, SCALE],
    "rle16k.bmp": [SCALE],
    "past.bmp": [LIST],
    "flat16k.png": [SCALE, ("convert --to gs --fit scale",
                            convert("printshop-gs", "--fit", "scale"))],
    "flat16k.jpg": [SCALE],
    "tiny.2mg": [LIST],
    "runs.shk": [LIST, ("convert --to png", convert("png"))],
}




def measure(binary, arguments, folder, timeout):
    """The maximum resident set of one run in KiB, its CPU seconds, its exit status, and
    whether it was stopped at the timeout."""
    run = measured_run.timed(["timeout", str(timeout), "taskset", "-c", "0", binary] + arguments,
                             folder)
    return run["peak_kib"], run["cpu"], run["status"], run["status"] == 124


def median_run(binary, arguments, folder, timeout, runs, baseline):
    """Each side's median CPU seconds and peak KiB over `runs` interleaved runs."""
    sides = {"new": [], "old": []}
    for _ in range(runs):
        sides["new"].append(measure(binary, arguments, folder, timeout))
        if baseline:
            sides["old"].append(measure(baseline, arguments, folder, timeout))
    summary = {}
    for side, results in sides.items():
        if results:
            summary[side] = (statistics.median(r[1] for r in results), max(r[0] for r in results),
                             results[-1][2], any(r[3] for r in results))
    return summary


def shown(seconds, stopped):
    return (">" if stopped else "") + f"{seconds:.2f} s"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--baseline", help="another meldix to measure beside it")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--timeout", type=int, default=120)
    parser.add_argument("--keep", action="store_true", help="keep the folder of sources")
    options = parser.parse_args()
    binary = os.path.join(measured_run.build(options.build_dir), "meldix")
    folder = tempfile.mkdtemp(prefix="meldix-bounded-work-")
    missed = False
    try:
        for name, _, make in SOURCES:
            with open(os.path.join(folder, name), "wb") as source:
                source.write(make())
        head = f"{'source':34} {'command':32} {'peak RSS':>10} {'CPU':>9} {'status':>6}"
        print(head + ("  baseline: peak, CPU, ratio" if options.baseline else ""))
        for name, title, _ in SOURCES:
            for command, arguments in COMMANDS[name]:
                summary = median_run(binary, arguments(name), folder, options.timeout,
                                     options.runs, options.baseline)
                cpu, peak, status, stopped = summary["new"]
                over = peak >= LIMIT_KIB or cpu >= LIMIT_CPU_SECONDS or stopped
                missed |= over
                line = (f"{title:34} {command:32} {peak / 1024:7.1f} MB {shown(cpu, stopped):>9} "
                        f"{status:>6}  {'FAIL' if over else 'PASS'}")
                if "old" in summary:
                    old_cpu, old_peak, _, old_stopped = summary["old"]
                    line += (f"  {old_peak / 1024:7.1f} MB {shown(old_cpu, old_stopped):>9} "
                             f"{old_cpu / max(cpu, 0.005):8.1f} x")
                print(line, flush=True)
        print(f"limits: {LIMIT_KIB // 1024} MB and {LIMIT_CPU_SECONDS:.0f} s of CPU a run")
    finally:
        if options.keep:
            print("sources kept in", folder)
        else:
            shutil.rmtree(folder)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
