"""What bench/run.py and its figures share: timing whole processes, the verdict of a figure,
the libraries written for the runs and the C loops of the floor figures."""
import os
import shutil
import statistics
import subprocess
import sys
import time

RECORD = 572


class Report:
    def __init__(self):
        self.failed = False

    def figure(self, title, detail, ratio, limit):
        verdict = "PASS" if ratio <= limit else "FAIL"
        self.failed |= verdict == "FAIL"
        print("%-44s %-40s ratio %6.2f  target <= %.2f  %s" % (title, detail, ratio, limit,
                                                                verdict))
        sys.stdout.flush()

    def note(self, title, detail):
        print("%-44s %s" % (title, detail))
        sys.stdout.flush()


def timed(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True)
    return time.perf_counter() - start


def median_seconds(runs, command, cwd, before=None):
    """The median wall time of `command` in `cwd`, `before()` run ahead of each run."""
    times = []
    for _ in range(runs):
        if before:
            before()
        times.append(timed(command, cwd))
    return statistics.median(times)


def interleaved(runs, sides):
    """The median wall times of `sides`, each (command, cwd, before or None), run in turn
    `runs` times: one run of each side, then the next round, so that both meet the same load."""
    times = [[] for _ in sides]
    for _ in range(runs):
        for side, (command, cwd, before) in enumerate(sides):
            if before:
                before()
            times[side].append(timed(command, cwd))
    return [statistics.median(side) for side in times]


def spread(values):
    """The spread of a figure's runs, as the lowest and highest against the median."""
    middle = statistics.median(values)
    return "%.2f to %.2f of the median" % (min(values) / middle, max(values) / middle)


def peak_kib(command, cwd, before=None, runs=3):
    """The median of the maximum resident set of `command` (KiB, as /usr/bin/time reports it:
    the rusage of a child forked from this interpreter would count the interpreter's pages)."""
    peaks = []
    report = os.path.join(cwd, ".peak-rss")
    for _ in range(runs):
        if before:
            before()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, cwd=cwd,
                       check=True)
        with open(report) as f:
            peaks.append(int(f.read().split()[-1]))
    os.remove(report)
    return statistics.median(peaks)


def remove(directory, keep):
    for name in os.listdir(directory):
        if name not in keep:
            path = os.path.join(directory, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)


def emptied(directory):
    """A function that makes `directory` exist and be empty."""
    def empty():
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
    return empty


def write_print_shop_library(maker, directory, count):
    """GRBIG.NAM + GRBIG.DAT of `count` graphics, from the sample-library maker (which also
    writes its small samples, left in place as a real directory would hold them)."""
    subprocess.run([maker, "--print-shop-count", str(count), directory], check=True,
                   stdout=subprocess.DEVNULL)
    return {n for n in os.listdir(directory)}


def write_first_graphics(library, directory, count, name=None):
    """Writes the first `count` graphics of GRBIG in `library` as the Print Shop library
    GR<count> (or `name`) in `directory`, made if missing."""
    os.makedirs(directory, exist_ok=True)
    name = name or "GR%d" % count
    for extension, record_bytes in (("NAM", 16), ("DAT", RECORD)):
        with open(os.path.join(library, "GRBIG." + extension), "rb") as f:
            records = f.read(count * record_bytes)
        with open(os.path.join(directory, "%s.%s" % (name, extension)), "wb") as f:
            f.write(records)


def build_c_loop(work, name, text):
    """A bare C loop of a floor figure, compiled here with the system's C compiler."""
    source = os.path.join(work, name + ".c")
    binary = os.path.join(work, name)
    with open(source, "w") as f:
        f.write(text)
    subprocess.run(["cc", "-O2", "-o", binary, source], check=True)
    return binary
