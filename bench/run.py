#!/usr/bin/env python3
"""Measures the program as a whole and prints each figure with its target and PASS or FAIL.

Builds the program in Release and runs it in redirected use (keys from a pipe, the transcript
into a file), side by side in one run with the tools it is measured against:

  * 20,000 graphics, Print Shop to PrintMaster: at most 2 x the time of cp copying the
    library's two files (median of several runs, on the same file system);
  * 2,000 pictures: at most 2 x the time of split writing 2,000 files of the same size;
  * peak memory converting 20,000 graphics: at most 1.5 x that of converting 10;
  * bytes sent to a terminal (a pseudo-terminal of 80 x 25) during a 150-graphic conversion:
    at most 2 per byte of the transcript of a redirected run with the same keys;
  * contact sheets of 2,000 graphics (`meldix sheet`, PNG and SVG, one page) on one core: at
    most 3 s; their PDF catalogue on pages of A4: at most 2 s, every name found by pdftotext;
    their HTML catalogue (one page, every PNG embedded): at most 2 x the PNG sheet's time, runs
    interleaved (`--html-only` runs just this one).

The command line, as whole processes, each a ratio of runs interleaved:

  * (1) a 2,000-graphic Print Shop library to PNG with -j 1: at most 0.5 of the time of
    GraphicsMagick writing the same PNGs from PBM (one gm mogrify over the 2,000 files);
  * (2) the same with the default -j: at most 0.25 of gm (and, as before, under 80 ms);
  * (3) the same with -j 1: at most 1.5 x a bare C loop, built here, that creates 2,000 files
    of the same sizes (open with O_CREAT | O_EXCL, write, close): the file system's floor;
  * (4) the 20,000-graphic library to PrintMaster through convert: at most 1.5 x cp of its
    two files;
  * (5) that conversion's peak memory: at most 1.3 x the library's size;
  * (6) 200 libraries of 100 graphics to PNG: the default -j at least 0.6 x the processors
    (up to 8) faster than -j 1.

The command line against its floors (7) to (13), each a ratio of runs interleaved, the floors
built by the script itself: bench/floor_figures.py says which.

A ZIP of libraries as a source (`--archive-only` runs just these): a 50 MB ZIP of Print Shop and
PrintMaster libraries to PNG against the same files loose, at most 1.3 x, and its peak memory,
under 64 MB: bench/archive_figures.py.

Then runs the Google Benchmark of the inner routines unless --no-routines is given.
Usage: bench/run.py [--build-dir DIR] [--runs N] [--no-routines]
                    [--command-line-only | --floors-only | --html-only | --archive-only]
                    [--meldix BINARY]
Exit status 1 when a target is missed.
"""
import argparse
import fcntl
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import termios
import time

from bench_support import (Report, build_c_loop, remove, timed, write_first_graphics,
                           write_print_shop_library)
from archive_figures import archive_figures
from floor_figures import floor_figures

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DMELDIX_BENCH=ON",
                    "-DMELDIX_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--parallel", "8", "--target", "meldix",
                    "routines_benchmark", "make_sample_libraries", "carried_library"],
                   check=True, stdout=subprocess.DEVNULL)
    return (os.path.join(build_dir, "meldix"),
            os.path.join(build_dir, "bench", "routines_benchmark"),
            os.path.join(build_dir, "tools", "make_sample_libraries"))


def carried_library_binary(build_dir):
    return os.path.join(build_dir, "bench", "carried_library")


def run_redirected(binary, cwd, keys, transcript):
    """Runs the program with `keys` as its input; returns (seconds, status)."""
    with open(transcript, "wb") as out:
        start = time.perf_counter()
        child = subprocess.run([binary], cwd=cwd, input=keys, stdout=out,
                               stderr=subprocess.STDOUT)
        elapsed = time.perf_counter() - start
    return elapsed, child.returncode


def peak_memory(binary, cwd, keys, transcript):
    """The program's peak resident set in KiB, as /usr/bin/time reports it (the rusage of a
    child forked from this interpreter would count the interpreter's pages as well)."""
    report = transcript + ".rss"
    with open(transcript, "wb") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, binary], cwd=cwd,
                       input=keys, stdout=out, stderr=subprocess.STDOUT, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def side_by_side(runs, binary, library, library_files, keys, transcript, reference, ref_cwd,
                 ref_dir):
    """Median seconds of the program (from a library folder holding only `library_files`) and of
    the reference command (into an emptied `ref_dir`), the runs interleaved."""
    program_times, reference_times = [], []
    for _ in range(runs):
        remove(library, library_files)
        seconds, status = run_redirected(binary, library, keys, transcript)
        if status != 0:
            raise RuntimeError("%r ended with status %d" % (keys, status))
        program_times.append(seconds)
        remove(ref_dir, set())
        reference_times.append(timed(reference, ref_cwd))
    return statistics.median(program_times), statistics.median(reference_times)


def run_in_terminal(binary, cwd, library):
    """Converts `library` (choice 1) at a pseudo-terminal, typing as a person would: each key
    once the program has fallen quiet (it flushes its frame when it waits for a key; the
    renderer sends only changed cells, so its output cannot be searched for whole texts).
    Returns the number of bytes the program sent to the terminal."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm-256color")
    child = subprocess.Popen([binary], cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                             env=env, start_new_session=True)
    os.close(slave)
    received = bytearray()

    def read_until_quiet(quiet=0.3, timeout=60.0):
        """Reads until nothing came for `quiet` seconds; False once the program has ended."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], quiet)
            if not ready:
                return child.poll() is None
            try:
                chunk = os.read(master, 65536)
            except OSError:
                return False
            if not chunk:
                return False
            received.extend(chunk)
        raise RuntimeError("the program at the terminal never fell quiet")

    read_until_quiet()
    # The space answers "Press any key to return to the menu", which holds the result screen
    # at a terminal.
    for keys in (b"1", library.encode() + b"\r", b" ", b"6"):
        os.write(master, keys)
        if not read_until_quiet():
            break
    if child.wait(timeout=30) != 0:
        raise RuntimeError("the program at the terminal ended with status %d" % child.returncode)
    os.close(master)
    return len(received)


def sheet_figures(report, runs, binary, library, work):
    """Contact sheets of the first 2,000 graphics of the 20,000-graphic library, on one core
    (taskset): PNG and SVG as one page, the median wall time against a limit of 3 seconds, and
    the PDF catalogue against 2 seconds, with every graphic's name found by pdftotext."""
    sheets = os.path.join(work, "sheets")
    write_first_graphics(library, sheets, 2000)
    for extension, limit in (("png", 3.0), ("svg", 3.0), ("pdf", 2.0)):
        times = []
        target = os.path.join(sheets, "sheet." + extension)
        for _ in range(runs):
            if os.path.exists(target):
                os.remove(target)
            times.append(timed(["taskset", "-c", "0", binary, "sheet", "-q", "gr2000", "-o",
                                "sheet." + extension, "--per-page", "2000"], sheets))
        seconds = statistics.median(times)
        size = os.path.getsize(target)
        found = ""
        if extension == "pdf":
            text = subprocess.run(["pdftotext", "-raw", target, "-"], check=True,
                                  capture_output=True, text=True).stdout
            with open(os.path.join(sheets, "GR2000.NAM"), "rb") as f:
                names = f.read()
            missing = sum(1 for i in range(2000)
                          if names[16 * i:16 * i + 16].decode("ascii").strip() not in text)
            found = ", %d of 2,000 names found" % (2000 - missing)
            if missing:
                seconds = float("inf")
        report.figure("sheet of 2,000 graphics, %s, one core" % extension.upper(),
                      "meldix %.3f s (%.1f MB%s), limit %g s" % (seconds, size / 1e6, found,
                                                                 limit),
                      seconds / limit, 1.0)


def html_catalogue_figure(report, runs, binary, library, work):
    """The HTML catalogue of the first 2,000 graphics of the 20,000-graphic library (one page,
    every PNG embedded) against their PNG contact sheet, both on one core (taskset), runs
    interleaved: the ratio of the median wall times, at most 2, and the page's size."""
    folder = os.path.join(work, "html")
    write_first_graphics(library, folder, 2000)
    times = {"html": [], "png": []}
    for _ in range(runs):
        for extension in ("png", "html"):
            target = os.path.join(folder, "sheet." + extension)
            if os.path.exists(target):
                os.remove(target)
            times[extension].append(timed(["taskset", "-c", "0", binary, "sheet", "-q", "gr2000",
                                           "-o", "sheet." + extension, "--per-page", "2000"],
                                          folder))
    page = os.path.join(folder, "sheet.html")
    with open(page, "rb") as f:
        figures = f.read().count(b"<figure>")
    html = statistics.median(times["html"])
    png = statistics.median(times["png"])
    if figures != 2000:
        html = float("inf")
    report.figure("HTML catalogue of 2,000 graphics, one core",
                  "meldix %.3f s (%.1f MB, %d figures), PNG sheet %.3f s"
                  % (html, os.path.getsize(page) / 1e6, figures, png), html / png, 2.0)


FLOOR_LOOP = r"""
/* The file system's floor for writing pictures: one new file a size, created with O_EXCL,
   written whole and closed, in one folder; no staging, no compression. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* sizes = fopen(argv[2], "r");
  static char buffer[1 << 20];
  char path[4096];
  long size;
  int number = 0;
  while (sizes && fscanf(sizes, "%ld", &size) == 1) {
    snprintf(path, sizeof path, "%s/P%05d.png", argv[1], ++number);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, buffer, (size_t)size) != size || close(fd) != 0) return 1;
  }
  return 0;
}
"""


FRAMING_LOOP = r"""
/* The floor of a library conversion that frames records: the name file copied, and the data
   file mapped and each 572-byte record written with a 4-byte header before it and a byte 0
   after it, gathered into 256 KiB writes; no names cleaned, no staging, no checks. */
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
static char buffer[1 << 18];
int main(int argc, char** argv) {
  if (argc != 5) return 2;
  struct stat status;
  int names = open(argv[1], O_RDONLY), data = open(argv[2], O_RDONLY);
  int name_out = open(argv[3], O_WRONLY | O_CREAT | O_EXCL, 0666);
  int data_out = open(argv[4], O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (names < 0 || data < 0 || name_out < 0 || data_out < 0) return 1;
  ssize_t got;
  while ((got = read(names, buffer, sizeof buffer)) > 0) write(name_out, buffer, (size_t)got);
  if (fstat(data, &status) != 0) return 1;
  const char* records = mmap(0, (size_t)status.st_size, PROT_READ, MAP_PRIVATE, data, 0);
  if (records == MAP_FAILED) return 1;
  size_t held = 0;
  for (size_t at = 0; at + 572 <= (size_t)status.st_size; at += 572) {
    if (held + 577 > sizeof buffer) { write(data_out, buffer, held); held = 0; }
    memcpy(buffer + held, "\x0b\x34\x58", 4);
    memcpy(buffer + held + 4, records + at, 572);
    buffer[held + 576] = 0;
    held += 577;
  }
  write(data_out, buffer, held);
  return close(name_out) != 0 || close(data_out) != 0;
}
"""


def build_floor_loop(work):
    return build_c_loop(work, "floor", FLOOR_LOOP)


def command_line_figures(report, runs, binary, maker, library, work, carried):
    """The command line as a whole process, each figure a ratio of two runs interleaved:
    a 2,000-graphic Print Shop library to PNG with -j 1 and with the default -j against
    GraphicsMagick writing the same PNGs from PBM (one `gm mogrify` over the 2,000 files, its
    fastest form), and with -j 1 against a bare C loop creating 2,000 files of the same sizes
    (the file system's floor); 200 libraries of 100 graphics to PNG, the default -j against
    -j 1; the 20,000-graphic library to PrintMaster against cp of its two files, and that
    conversion's peak memory against the library's size."""
    cli = os.path.join(work, "cli")
    os.makedirs(cli)

    # 2,000 graphics to PNG: every side writes 2,000 PNG files into an empty folder.
    two_thousand = os.path.join(cli, "two-thousand")
    write_first_graphics(library, two_thousand, 2000)
    subprocess.run([binary, "convert", "gr2000", "--to", "pbm", "-o", "pbm", "-q", "--flat"],
                   cwd=two_thousand, check=True)
    pbm_files = sorted(os.listdir(os.path.join(two_thousand, "pbm")))
    out = os.path.join(two_thousand, "png")

    def empty_out():
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)

    empty_out()
    subprocess.run([binary, "convert", "gr2000", "--to", "png", "-o", "png", "-q", "--flat"],
                   cwd=two_thousand, check=True)
    sizes = os.path.join(cli, "png-sizes")
    with open(sizes, "w") as f:
        for name in sorted(os.listdir(out)):
            f.write("%d\n" % os.path.getsize(os.path.join(out, name)))
    floor = build_floor_loop(work)

    one_times, default_times, peer_times, floor_times = [], [], [], []
    for _ in range(runs):
        empty_out()
        one_times.append(timed([binary, "convert", "gr2000", "--to", "png", "-o", "png", "-q",
                                "--flat", "-j", "1"], two_thousand))
        empty_out()
        default_times.append(timed([binary, "convert", "gr2000", "--to", "png", "-o", "png",
                                    "-q", "--flat"], two_thousand))
        empty_out()
        peer_times.append(timed(["gm", "mogrify", "-output-directory", "../png", "-format", "png"]
                                + pbm_files, os.path.join(two_thousand, "pbm")))
        empty_out()
        floor_times.append(timed([floor, out, sizes], two_thousand))
    one, default = statistics.median(one_times), statistics.median(default_times)
    peer, bare = statistics.median(peer_times), statistics.median(floor_times)
    report.figure("(1) 2,000 graphics to PNG, -j 1, against gm",
                  "meldix %.3f s, gm %.3f s" % (one, peer), one / peer, 0.5)
    report.figure("(2) the same, default -j, against gm",
                  "meldix %.3f s, gm %.3f s" % (default, peer), default / peer, 0.25)
    report.figure("(3) the same, -j 1, against the C loop",
                  "meldix %.3f s, C loop %.3f s" % (one, bare), one / bare, 1.5)
    report.figure("    the same, default -j, wall time",
                  "meldix %.3f s, limit 0.080 s" % default, default / 0.080, 1.0)

    # 20,000 graphics to PrintMaster against cp of the two files, and its peak memory.
    copies = os.path.join(cli, "copies")
    os.makedirs(copies)
    big_out = os.path.join(cli, "big")
    os.makedirs(big_out)
    convert_big = [binary, "convert", os.path.join(library, "GRBIG.NAM"), "--to", "pm", "-o",
                   "big/BIG", "-q"]

    def empty_big():
        for name in os.listdir(big_out):
            os.remove(os.path.join(big_out, name))

    carry_big = [carried, os.path.join(library, "GRBIG.NAM"), os.path.join(library, "GRBIG.DAT"),
                 "big/CARRIED.SDR", "big/CARRIED.SHP"]
    framing = build_c_loop(work, "framing", FRAMING_LOOP)
    frame_big = [framing, os.path.join(library, "GRBIG.NAM"), os.path.join(library, "GRBIG.DAT"),
                 "big/FRAMED.SDR", "big/FRAMED.SHP"]
    program_times, cp_times, carried_times, framing_times = [], [], [], []
    for _ in range(runs):
        empty_big()
        program_times.append(timed(convert_big, cli))
        for name in os.listdir(copies):
            os.remove(os.path.join(copies, name))
        cp_times.append(timed(["cp", os.path.join(library, "GRBIG.NAM"),
                               os.path.join(library, "GRBIG.DAT"), "copies/"], cli))
        carried_times.append(timed(carry_big, cli))
        framing_times.append(timed(frame_big, cli))
    program, cp = statistics.median(program_times), statistics.median(cp_times)
    carried_seconds = statistics.median(carried_times)
    framing_seconds = statistics.median(framing_times)
    with open(os.path.join(big_out, "FRAMED.SHP"), "rb") as f:
        framed = f.read()
    for extension in ("SDR", "SHP"):
        # convert gives the target's extension in the case the menu does (lower case here).
        with open(os.path.join(big_out, "BIG." + extension.lower()), "rb") as f:
            converted = f.read()
        with open(os.path.join(big_out, "CARRIED." + extension), "rb") as f:
            if f.read() != converted:
                raise RuntimeError("the carried library's .%s differs from convert's" % extension)
        if extension == "SHP" and framed != converted:
            raise RuntimeError("the C loop's .SHP differs from convert's")
    report.figure("(4) 20,000 graphics to PrintMaster (convert)",
                  "meldix %.3f s, cp %.3f s" % (program, cp), program / cp, 1.5)
    report.figure("    the carried pieces alone (no command line)",
                  "%.3f s, cp %.3f s" % (carried_seconds, cp), carried_seconds / cp, 1.5)
    report.figure("    a bare C loop framing the records",
                  "%.3f s, cp %.3f s" % (framing_seconds, cp), framing_seconds / cp, 1.5)
    report.figure("    convert against that loop",
                  "meldix %.3f s, loop %.3f s" % (program, framing_seconds),
                  program / framing_seconds, 1.5)
    library_bytes = sum(os.path.getsize(os.path.join(library, "GRBIG." + extension))
                        for extension in ("NAM", "DAT"))
    def peak_bytes(command):
        peaks = []
        for _ in range(3):
            empty_big()
            rss = os.path.join(cli, "rss")
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss] + command, cwd=cli,
                           check=True)
            with open(rss) as f:
                peaks.append(int(f.read().split()[-1]))
        return statistics.median(peaks) * 1024

    peak = peak_bytes(convert_big)
    report.figure("(5) its peak memory against the library",
                  "%.1f MB for %.1f MB" % (peak / 1e6, library_bytes / 1e6),
                  peak / library_bytes, 1.3)
    peak = peak_bytes(carry_big)
    report.figure("    the carried pieces alone (no command line)",
                  "%.1f MB for %.1f MB" % (peak / 1e6, library_bytes / 1e6),
                  peak / library_bytes, 1.3)

    # A collection of 200 libraries of 100 graphics.
    collection = os.path.join(cli, "collection")
    os.makedirs(collection)
    scratch = os.path.join(cli, "scratch")
    for number in range(200):
        shutil.rmtree(scratch, ignore_errors=True)
        subprocess.run([maker, "--print-shop-count", "100", scratch], check=True,
                       stdout=subprocess.DEVNULL)
        for extension in ("NAM", "DAT"):
            os.rename(os.path.join(scratch, "GRBIG." + extension),
                      os.path.join(collection, "GR%03d.%s" % (number, extension)))
    shutil.rmtree(scratch, ignore_errors=True)
    collection_out = os.path.join(cli, "collection-png")

    def empty_collection_out():
        shutil.rmtree(collection_out, ignore_errors=True)

    cores = min(os.cpu_count() or 1, 8)
    default_times, one_times = [], []
    for _ in range(runs):
        empty_collection_out()
        default_times.append(timed([binary, "convert", "collection", "--to", "png", "-o",
                                    "collection-png", "-q"], cli))
        empty_collection_out()
        one_times.append(timed([binary, "convert", "collection", "--to", "png", "-o",
                                "collection-png", "-q", "-j", "1"], cli))
    default, one = statistics.median(default_times), statistics.median(one_times)
    speed_up = one / default
    report.figure("(6) 200 x 100 graphics to PNG, -j speed-up",
                  "-j 1 %.3f s, default %.3f s: %.1f x" % (one, default, speed_up),
                  (0.6 * cores) / speed_up, 1.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-routines", action="store_true")
    parser.add_argument("--command-line-only", action="store_true",
                        help="only the command line's figures (1) to (13)")
    parser.add_argument("--floors-only", action="store_true",
                        help="only the figures against the floors, (7) to (13)")
    parser.add_argument("--html-only", action="store_true",
                        help="only the HTML catalogue's figure")
    parser.add_argument("--archive-only", action="store_true",
                        help="only the figures of a ZIP of libraries as a source")
    parser.add_argument("--meldix", help="measure this meldix instead of the one built "
                        "(an earlier build, to measure one change)")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    binary, routines, maker = build(build_dir)
    if args.meldix:
        binary = os.path.abspath(args.meldix)

    work = os.path.join(build_dir, "bench-work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    report = Report()
    if args.html_only:
        try:
            library = os.path.join(work, "library")
            os.makedirs(library)
            write_print_shop_library(maker, library, 2000)
            html_catalogue_figure(report, args.runs, binary, library, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return 1 if report.failed else 0
    if args.archive_only:
        try:
            archive_figures(report, args.runs, binary, maker, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return 1 if report.failed else 0
    if args.command_line_only or args.floors_only:
        try:
            library = os.path.join(work, "library")
            os.makedirs(library)
            write_print_shop_library(maker, library, 20000)
            if not args.floors_only:
                command_line_figures(report, args.runs, binary, maker, library, work,
                                     carried_library_binary(build_dir))
            floor_figures(report, args.runs, binary, library, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return 1 if report.failed else 0
    try:
        # 20,000 graphics to PrintMaster against cp of the two files.
        library = os.path.join(work, "library")
        copies = os.path.join(work, "copies")
        os.makedirs(library)
        os.makedirs(copies)
        library_files = write_print_shop_library(maker, library, 20000)
        program, cp = side_by_side(
            args.runs, binary, library, library_files, b"1grbig\n",
            os.path.join(work, "big.log"),
            ["cp", "library/GRBIG.NAM", "library/GRBIG.DAT", "copies/"], work, copies)
        report.figure("20,000 graphics, Print Shop to PrintMaster",
                      "meldix %.3f s, cp %.3f s" % (program, cp), program / cp, 2.0)

        # Contact sheets of 2,000 of those graphics, and their HTML catalogue.
        sheet_figures(report, args.runs, binary, library, work)
        html_catalogue_figure(report, args.runs, binary, library, work)

        # 2,000 pictures against split writing 2,000 files of 1,256 bytes.
        pictures = os.path.join(work, "pictures")
        pieces = os.path.join(work, "pieces")
        os.makedirs(pictures)
        os.makedirs(pieces)
        picture_files = write_print_shop_library(maker, pictures, 2000)
        with open(os.path.join(work, "whole.bin"), "wb") as f:
            f.write(bytes(2000 * 1256))
        program, split = side_by_side(
            args.runs, binary, pictures, picture_files, b"2grbig\n",
            os.path.join(work, "pics.log"),
            ["split", "-b", "1256", "-a", "4", "-d", "../whole.bin", "piece"], pieces, pieces)
        if len([n for n in os.listdir(pictures) if n.endswith(".ART")]) != 2000:
            raise RuntimeError("choice 2 did not write 2,000 pictures")
        report.figure("2,000 pictures (choice 2)",
                      "meldix %.3f s, split %.3f s" % (program, split), program / split, 2.0)

        # Peak memory: 20,000 graphics against 10.
        small = os.path.join(work, "small")
        os.makedirs(small)
        small_files = write_print_shop_library(maker, small, 10)
        peaks = []
        for directory, files in ((small, small_files), (library, library_files)):
            samples = []
            for _ in range(3):
                remove(directory, files)
                samples.append(peak_memory(binary, directory, b"1grbig\n",
                                           os.path.join(work, "memory.log")))
            peaks.append(statistics.median(samples))
        report.figure("peak memory, 20,000 graphics against 10",
                      "%d KiB against %d KiB" % (peaks[1], peaks[0]), peaks[1] / peaks[0], 1.5)

        # Bytes to a terminal against the transcript, 150 graphics.
        terminal = os.path.join(work, "terminal")
        os.makedirs(terminal)
        terminal_files = write_print_shop_library(maker, terminal, 150)
        transcript = os.path.join(work, "mid.log")
        run_redirected(binary, terminal, b"1grbig\n6", transcript)
        transcript_bytes = os.path.getsize(transcript)
        remove(terminal, terminal_files)
        terminal_bytes = run_in_terminal(binary, terminal, "grbig")
        report.figure("bytes to the terminal, 150 graphics",
                      "%d bytes against a %d-byte transcript" % (terminal_bytes,
                                                                 transcript_bytes),
                      terminal_bytes / transcript_bytes, 2.0)
        command_line_figures(report, args.runs, binary, maker, library, work,
                             carried_library_binary(build_dir))
        floor_figures(report, args.runs, binary, library, work)
        archive_figures(report, args.runs, binary, maker, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if not args.no_routines:
        print()
        subprocess.run([routines, "--benchmark_min_time=0.2"], check=True)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
