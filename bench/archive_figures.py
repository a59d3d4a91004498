"""A ZIP of libraries as a source: a collection of Print Shop and PrintMaster libraries, zipped
(about 50 MB), converted to PNG with -r against the same files loose in a folder, the runs
interleaved, and the peak memory of the ZIP's run.

  * a 50 MB ZIP of libraries to PNG (`convert -r clips.zip --to png`) against the same
    libraries loose (`convert -r loose --to png`): at most 1.3 x;
  * its peak memory: under 64 MB.

The libraries hold 2,000 graphics each, their pixels drawn at random (a quarter of them ink),
so that the archive's members are compressed about as clip art is and not to nothing; half of
them are made PrintMaster libraries by `meldix convert --to pm`. The ZIP is made by Info-ZIP's
`zip` (its default level), an independent writer.
"""
import os
import random
import shutil
import statistics
import subprocess

from bench_support import RECORD, emptied, peak_kib, spread, timed

GRAPHICS_A_LIBRARY = 2000
PRINT_SHOP_LIBRARIES = 24
PRINT_MASTER_LIBRARIES = 24
PEAK_LIMIT_KIB = 64 * 1024
RATIO_TARGET = 1.3


def random_records(rng, count):
    """`count` records of 88 x 52 pixels, each pixel ink with a chance of a quarter."""
    size = count * RECORD
    first = int.from_bytes(rng.randbytes(size), "little")
    second = int.from_bytes(rng.randbytes(size), "little")
    return (first & second).to_bytes(size, "little")


def write_collection(binary, maker, folder):
    """The libraries, loose in `folder`; returns how many graphics they hold."""
    os.makedirs(folder)
    names = os.path.join(folder, "names")
    os.makedirs(names)
    subprocess.run([maker, "--print-shop-count", str(GRAPHICS_A_LIBRARY), names], check=True,
                   stdout=subprocess.DEVNULL)
    rng = random.Random(1986)
    for number in range(PRINT_SHOP_LIBRARIES + PRINT_MASTER_LIBRARIES):
        base = os.path.join(folder, "GR%03d" % number)
        shutil.copyfile(os.path.join(names, "GRBIG.NAM"), base + ".NAM")
        with open(base + ".DAT", "wb") as f:
            f.write(random_records(rng, GRAPHICS_A_LIBRARY))
        if number >= PRINT_SHOP_LIBRARIES:
            subprocess.run([binary, "convert", "-q", "GR%03d.NAM" % number, "--to", "pm", "-o",
                            "PM%03d" % number], cwd=folder, check=True)
            os.remove(base + ".NAM")
            os.remove(base + ".DAT")
    shutil.rmtree(names)
    return (PRINT_SHOP_LIBRARIES + PRINT_MASTER_LIBRARIES) * GRAPHICS_A_LIBRARY


def count_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def archive_figures(report, runs, binary, maker, work):
    root = os.path.join(work, "archive")
    loose = os.path.join(root, "loose")
    graphics = write_collection(binary, maker, loose)
    archive = os.path.join(root, "clips.zip")
    subprocess.run(["zip", "-q", "-r", archive, "."], cwd=loose, check=True)
    loose_bytes = sum(os.path.getsize(os.path.join(loose, n)) for n in os.listdir(loose))
    out = os.path.join(root, "out")
    sides = [
        ([binary, "convert", "-q", "-r", "clips.zip", "--to", "png", "-o", "out"], root,
         emptied(out)),
        ([binary, "convert", "-q", "-r", "loose", "--to", "png", "-o", "out"], root,
         emptied(out)),
    ]
    times = [[], []]
    for _ in range(runs):
        for side, (command, cwd, before) in enumerate(sides):
            before()
            times[side].append(timed(command, cwd))
    zipped, loose_seconds = (statistics.median(side) for side in times)
    written = count_files(out)
    if written != graphics:
        raise RuntimeError("the loose libraries gave %d pictures of %d" % (written, graphics))
    report.figure("a 50 MB ZIP of libraries to PNG, -r",
                  "zip %.2f s, loose %.2f s" % (zipped, loose_seconds), zipped / loose_seconds,
                  RATIO_TARGET)
    report.note("", "%d graphics, %.1f MB of libraries in a %.1f MB ZIP; spread: zip %s, "
                "loose %s" % (graphics, loose_bytes / 1e6, os.path.getsize(archive) / 1e6,
                              spread(times[0]), spread(times[1])))
    peak = peak_kib(sides[0][0], root, emptied(out))
    written = count_files(out)
    if written != graphics:
        raise RuntimeError("the ZIP gave %d pictures of %d" % (written, graphics))
    report.figure("its peak memory", "%.1f MB" % (peak / 1024), peak / PEAK_LIMIT_KIB, 1.0)
    loose_peak = peak_kib(sides[1][0], root, emptied(out))
    report.note("", "the same libraries loose: %.1f MB" % (loose_peak / 1024))
    shutil.rmtree(root, ignore_errors=True)
