"""The command line against its floors: each figure the ratio of the medians of runs of the
program and of what it is measured against, the two sides run in turn (interleaved) so that
both meet the same load, in one run of bench/run.py. Every floor is built here: the C loops
compiled with the system's C compiler, the pictures drawn and converted by GraphicsMagick.

  * (7) peak memory converting collections of 1,000, 10,000 and 100,000 graphics (libraries of
    1,000 in folders, -r) to PNG: 100,000 within 1.5 x the peak of 1,000, and under 16 MB;
  * (8) 2,000 graphics to PNG, -j 1, against a C loop that makes each file the same way (an
    unnamed file in the folder, O_TMPFILE, linked under its name when whole): at most 1.15 x;
  * (9) the PDF catalogue of 2,000 graphics against their PNG sheet, one core: at most 3 x;
    its size against the catalogue drawn a rectangle a run of ink (2,661,937 bytes): smaller;
  * (10) start-up, `meldix --version` against /bin/true: at most 1.5 x (and, where deark is
    installed, a picture converted in a process of its own against deark's);
  * (11) 20,000 graphics from library to library, Print Shop to PrintMaster and back, each
    against cp of the source's two files: at most 1.3 x;
  * (12) 500 pictures of 600 x 600 into a Print Shop library (--fit scale, -j 1), as PNG, GIF,
    JPEG and RLE BMP, against gm mogrify -format pbm over the same files on one thread: at most
    0.6 x each;
  * (13) 2,000 single files to PNG (Print Shop GS graphics, Newsroom banners) against the same
    graphics as one library: at most 1.2 x.
"""
import math
import os
import shutil
import statistics
import subprocess
import time

from bench_support import (build_c_loop, emptied, interleaved, peak_kib, spread,
                           write_first_graphics)

TMPFILE_LOOP = r"""
/* The floor of writing pictures as MELDIX makes each file: created without a name in its folder
   (O_TMPFILE), written whole, linked under its name (linkat of its /proc path, which never
   replaces) and closed; no compression. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* sizes = fopen(argv[2], "r");
  static char buffer[1 << 20];
  char path[4096], proc[64];
  long size;
  int number = 0;
  while (sizes && fscanf(sizes, "%ld", &size) == 1) {
    int fd = open(argv[1], O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, buffer, (size_t)size) != size) return 1;
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    snprintf(path, sizeof path, "%s/P%05d.png", argv[1], ++number);
    if (linkat(AT_FDCWD, proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) != 0 || close(fd) != 0)
      return 1;
  }
  return 0;
}
"""

# The PDF catalogue of the first 2,000 graphics of the sample library when each run of ink was
# a rectangle (Debian 12, cairo 1.16, DejaVu Sans 2.37).
RECTANGLES_CATALOGUE_BYTES = 2661937


def spawn_seconds(argv, devnull):
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
    os.waitpid(pid, 0)
    return time.perf_counter() - start


def startup_figures(report, runs, binary, work, two_thousand):
    """(10): a process that does next to nothing, many times, both sides in turn."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    program, floor = [], []
    for _ in range(100 * runs):
        program.append(spawn_seconds([binary, "--version"], devnull))
        floor.append(spawn_seconds(["/bin/true"], devnull))
    os.close(devnull)
    ratios = [p / f for p, f in zip(program, floor)]
    report.figure("(10) start-up: meldix --version, /bin/true",
                  "%.2f ms, %.2f ms" % (1e3 * statistics.median(program),
                                        1e3 * statistics.median(floor)),
                  statistics.median(program) / statistics.median(floor), 1.5)
    report.note("", "the runs' ratios " + spread(ratios))
    deark = shutil.which("deark")
    if deark is None:
        report.note("     a picture a process against deark", "deark is not installed: left out")
        return
    pictures = os.path.join(work, "one-picture")
    os.makedirs(pictures)
    subprocess.run([binary, "convert", os.path.join(two_thousand, "GR2000.NAM"),
                    "--to", "art", "-o", pictures, "-g", "1", "--flat", "-q"], check=True)
    art = os.path.join(pictures, sorted(os.listdir(pictures))[0])
    out = os.path.join(work, "one-picture-out")
    ours, theirs = interleaved(10 * runs, [
        ([binary, "convert", art, "--to", "png", "-o", out, "--flat", "-q", "--force"], work,
         emptied(out)),
        ([deark, "-q", "-od", out, art], work, emptied(out))])
    report.figure("     a picture a process, against deark", "%.1f ms, %.1f ms" % (
        1e3 * ours, 1e3 * theirs), ours / theirs, 1.0)


def write_collection(library, directory, graphics):
    """`graphics` graphics as libraries of 1,000 (GR000, GR001, ...), ten libraries a folder."""
    for number in range(graphics // 1000):
        write_first_graphics(library, os.path.join(directory, "part%02d" % (number // 10)),
                             1000, "GR%03d" % number)


def memory_figures(report, binary, library, work):
    """(7): a collection's peak is set by its largest source, not by how many it holds."""
    peaks = {}
    for graphics in (1000, 10000, 100000):
        collection = os.path.join(work, "collection-%d" % graphics)
        write_collection(library, collection, graphics)
        out = os.path.join(work, "collection-png")
        peaks[graphics] = 1024 * peak_kib(
            [binary, "convert", collection, "-r", "--to", "png", "-o", out, "-q"], work,
            lambda: shutil.rmtree(out, ignore_errors=True))
        shutil.rmtree(out, ignore_errors=True)
        shutil.rmtree(collection)
    report.figure("(7) peak memory to PNG, 100,000 / 1,000",
                  "%.1f MB, %.1f MB (10,000: %.1f MB)" % (
                      peaks[100000] / 1e6, peaks[1000] / 1e6, peaks[10000] / 1e6),
                  peaks[100000] / peaks[1000], 1.5)
    report.figure("    100,000 graphics' peak against 16 MB", "%.1f MB" % (peaks[100000] / 1e6),
                  peaks[100000] / 16e6, 1.0)


def png_floor_figure(report, runs, binary, work, two_thousand):
    """(8): the PNG export against a loop that makes the same files the same way."""
    out = os.path.join(two_thousand, "png")
    empty = emptied(out)
    empty()
    subprocess.run([binary, "convert", "gr2000", "--to", "png", "-o", "png", "-q", "--flat"],
                   cwd=two_thousand, check=True)
    sizes = os.path.join(work, "png-sizes")
    with open(sizes, "w") as f:
        for name in sorted(os.listdir(out)):
            f.write("%d\n" % os.path.getsize(os.path.join(out, name)))
    loop = build_c_loop(work, "tmpfile", TMPFILE_LOOP)
    program, floor = interleaved(runs, [
        ([binary, "convert", "gr2000", "--to", "png", "-o", "png", "-q", "--flat", "-j", "1"],
         two_thousand, empty),
        ([loop, out, sizes], two_thousand, empty)])
    report.figure("(8) 2,000 to PNG -j 1, same-method C loop",
                  "meldix %.3f s, loop %.3f s" % (program, floor), program / floor, 1.15)


def catalogue_figures(report, runs, binary, two_thousand):
    """(9): the catalogue on paper against the sheet, both of 2,000 graphics on one core."""
    pdf, png = (os.path.join(two_thousand, "floor." + kind) for kind in ("pdf", "png"))

    def sheet(target):
        return (["taskset", "-c", "0", binary, "sheet", "-q", "gr2000", "-o", target,
                 "--per-page", "2000", "--force"], two_thousand, None)

    pdf_seconds, png_seconds = interleaved(runs, [sheet(pdf), sheet(png)])
    report.figure("(9) catalogue (PDF) against sheet (PNG)",
                  "%.3f s, %.3f s" % (pdf_seconds, png_seconds), pdf_seconds / png_seconds, 3.0)
    report.figure("    its size, against rectangles' 2.66 MB",
                  "%.2f MB" % (os.path.getsize(pdf) / 1e6),
                  os.path.getsize(pdf) / RECTANGLES_CATALOGUE_BYTES, 1.0)


def library_figures(report, runs, binary, library, work):
    """(11): a library into the other library kind and back, against cp of its files."""
    out = os.path.join(work, "libraries")
    copies = os.path.join(work, "copies")
    os.makedirs(out)
    pm = os.path.join(work, "printmaster")
    os.makedirs(pm)
    subprocess.run([binary, "convert", os.path.join(library, "GRBIG.NAM"), "--to", "pm", "-o",
                    os.path.join(pm, "BIG"), "-q"], check=True)
    sources = [("Print Shop to PrintMaster", os.path.join(library, "GRBIG.NAM"), "pm",
                [os.path.join(library, "GRBIG." + e) for e in ("NAM", "DAT")]),
               ("PrintMaster to Print Shop", os.path.join(pm, "BIG.sdr"), "ps",
                [os.path.join(pm, "BIG." + e) for e in ("sdr", "shp")])]
    for title, source, kind, files in sources:
        program, cp = interleaved(runs, [
            ([binary, "convert", source, "--to", kind, "-o", os.path.join(out, "GRNEW"), "-q"],
             work, emptied(out)),
            (["cp"] + files + [copies], work, emptied(copies))])
        report.figure("(11) 20,000 graphics, " + title, "meldix %.3f s, cp %.3f s" % (
            program, cp), program / cp, 1.3)


def draw_pictures(directory, count):
    """`count` grey pictures of 600 x 600 as PNG, GIF, JPEG and 8-bit RLE BMP, five drawings
    (smooth waves, a different phase each) copied over, in a folder of each kind."""
    drawings = os.path.join(directory, "drawings")
    os.makedirs(drawings)
    for number in range(5):
        pixels = bytearray()
        for y in range(600):
            for x in range(600):
                wave = math.sin((x + 37 * number) / 23.0) * math.cos((y - 11 * number) / 31.0)
                pixels.append(int(128 + 120 * wave))
        with open(os.path.join(drawings, "p%d.pgm" % number), "wb") as f:
            f.write(b"P5\n600 600\n255\n" + bytes(pixels))
    kinds = {"png": [], "gif": [], "jpg": ["-quality", "90"],
             "bmp": ["-colors", "256", "-compress", "RLE"]}
    for kind, options in kinds.items():
        folder = os.path.join(directory, kind)
        os.makedirs(folder)
        for number in range(5):
            target = ("BMP3:" if kind == "bmp" else "") + os.path.join(drawings,
                                                                      "p%d.%s" % (number, kind))
            subprocess.run(["gm", "convert", os.path.join(drawings, "p%d.pgm" % number)] +
                           options + [target], check=True)
        for number in range(count):
            shutil.copyfile(os.path.join(drawings, "p%d.%s" % (number % 5, kind)),
                            os.path.join(folder, "P%03d.%s" % (number, kind)))
    return list(kinds)


def import_figures(report, runs, binary, work):
    """(12): pictures scaled into a Print Shop library against gm reading them."""
    pictures = os.path.join(work, "pictures-600")
    for kind in draw_pictures(pictures, 500):
        folder = os.path.join(pictures, kind)
        out = os.path.join(pictures, "out")
        files = sorted(os.listdir(folder))
        program, gm = interleaved(runs, [
            ([binary, "convert", folder, "--to", "printshop", "--fit", "scale", "-o",
              os.path.join(out, "GRPICS"), "-q", "-j", "1"], pictures, emptied(out)),
            # On one thread as meldix -j 1: GraphicsMagick's OpenMP threads spin on a loaded
            # machine, 30 times its time on one.
            (["env", "OMP_NUM_THREADS=1", "gm", "mogrify", "-output-directory", out, "-format",
              "pbm"] + files, folder, emptied(out))])
        report.figure("(12) 500 x 600 x 600 %s into Print Shop" % kind.upper(),
                      "meldix %.3f s, gm %.3f s" % (program, gm), program / gm, 0.6)


def single_file_figures(report, runs, binary, work, two_thousand):
    """(13): a graphic a file against the same graphics in one library, to PNG on one thread."""
    singles = os.path.join(work, "singles")
    os.makedirs(singles)
    library = os.path.join(two_thousand, "GR2000.NAM")
    cases = [("Print Shop GS", ["--to", "gs"], library),
             ("Newsroom banner", ["--to", "newsroom-banner", "--fit", "scale"], None)]
    for title, to, one_library in cases:
        files = os.path.join(singles, to[1])
        subprocess.run([binary, "convert", library, "-o", files, "-q", "--flat"] + to, check=True)
        if one_library is None:
            one_library = os.path.join(singles, "BANNERS.sdr")
            subprocess.run([binary, "convert", files, "--to", "pm", "-o",
                            os.path.join(singles, "BANNERS"), "-q"], check=True)
        out = os.path.join(singles, "png")
        each, whole = interleaved(runs, [
            ([binary, "convert", files, "--to", "png", "-o", out, "-q", "--flat", "-j", "1"],
             singles, emptied(out)),
            ([binary, "convert", one_library, "--to", "png", "-o", out, "-q", "--flat", "-j",
              "1"], singles, emptied(out))])
        report.figure("(13) 2,000 %s files, one library" % title,
                      "%.3f s, %.3f s" % (each, whole), each / whole, 1.2)


def floor_figures(report, runs, binary, library, work):
    """Every figure of the table above, in `work` (made here, removed by the caller), from
    `library`, the folder that holds the 20,000-graphic GRBIG."""
    work = os.path.join(work, "floors")
    two_thousand = os.path.join(work, "two-thousand")
    write_first_graphics(library, two_thousand, 2000)
    png_floor_figure(report, runs, binary, work, two_thousand)
    catalogue_figures(report, runs, binary, two_thousand)
    startup_figures(report, runs, binary, work, two_thousand)
    library_figures(report, runs, binary, library, work)
    single_file_figures(report, runs, binary, work, two_thousand)
    import_figures(report, runs, binary, work)
    memory_figures(report, binary, library, work)
