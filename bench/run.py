#!/usr/bin/env python3
"""Measures the program as a whole and prints each figure with its target and PASS or FAIL.

Builds the program in Release and runs it in redirected use (keys from a pipe, the transcript
into a file), side by side in one run with the tools it is measured against:

  * 20,000 graphics, Print Shop to PrintMaster: at most 2 x the time of cp copying the
    library's two files (median of several runs, on the same file system);
  * 2,000 pictures: at most 2 x the time of split writing 2,000 files of the same size;
  * peak memory converting 20,000 graphics: at most 1.5 x that of converting 10;
  * bytes sent to a terminal (a pseudo-terminal of 80 x 25) during a 150-graphic conversion:
    at most 2 per byte of the transcript of a redirected run with the same keys.

Then runs the Google Benchmark of the inner routines unless --no-routines is given.
Usage: bench/run.py [--build-dir DIR] [--runs N] [--no-routines]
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

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RECORD = 572


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DMELDIX_BENCH=ON",
                    "-DMELDIX_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "meldix", "routines_benchmark"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "meldix"), os.path.join(build_dir, "bench",
                                                          "routines_benchmark")


def write_print_shop_library(directory, base, count):
    """Names of capitals and digits, unique in their first 8 bytes; bitmaps that differ."""
    names = b"".join(b"G%07dPICTURES" % number for number in range(1, count + 1))
    row = bytes((i * 7) % 251 for i in range(RECORD + 251))
    data = b"".join(row[n % 251:n % 251 + RECORD] for n in range(count))
    with open(os.path.join(directory, base + ".nam"), "wb") as f:
        f.write(names)
    with open(os.path.join(directory, base + ".dat"), "wb") as f:
        f.write(data)


def run_redirected(binary, cwd, keys, transcript):
    """Runs the program with `keys` as its input; returns (seconds, max RSS in KiB, status)."""
    with open(transcript, "wb") as out:
        start = time.perf_counter()
        child = subprocess.Popen([binary], cwd=cwd, stdin=subprocess.PIPE, stdout=out,
                                 stderr=subprocess.STDOUT)
        child.stdin.write(keys)
        child.stdin.close()
        _, raw_status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(raw_status)
    return elapsed, usage.ru_maxrss, child.returncode


def timed(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True)
    return time.perf_counter() - start


def remove(directory, keep):
    for name in os.listdir(directory):
        if name not in keep:
            path = os.path.join(directory, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)


def run_in_terminal(binary, cwd, library):
    """Converts `library` (choice 1) at a pseudo-terminal, typing as a person would; returns
    the number of bytes the program sent to the terminal."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm-256color")
    child = subprocess.Popen([binary], cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                             env=env, start_new_session=True)
    os.close(slave)
    received = bytearray()

    def read_until(text, since, timeout=60.0):
        deadline = time.monotonic() + timeout
        while received.find(text, since) < 0:
            if time.monotonic() > deadline:
                raise RuntimeError("no %r from the program at the terminal" % text)
            ready, _, _ = select.select([master], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise RuntimeError("the program ended before %r" % text)
                received.extend(chunk)
        return received.find(text, since) + len(text)

    at = read_until(b"Version 1.0", 0)
    os.write(master, b"1")
    at = read_until(b"library to convert", at)
    os.write(master, library.encode() + b"\r")
    # Back at the menu once the title is drawn again.
    read_until(b"Version 1.0", at)
    os.write(master, b"6")
    while True:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            received.extend(chunk)
        elif child.poll() is not None:
            break
    child.wait()
    os.close(master)
    return len(received)


class Report:
    def __init__(self):
        self.failed = False

    def figure(self, title, detail, ratio, limit):
        verdict = "PASS" if ratio <= limit else "FAIL"
        self.failed |= verdict == "FAIL"
        print("%-44s %-40s ratio %6.2f  target <= %.1f  %s" % (title, detail, ratio, limit,
                                                                verdict))
        sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-routines", action="store_true")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    binary, routines = build(build_dir)

    work = os.path.join(build_dir, "bench-work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    report = Report()
    try:
        # 20,000 graphics to PrintMaster against cp of the two files.
        library = os.path.join(work, "library")
        copies = os.path.join(work, "copies")
        os.makedirs(library)
        os.makedirs(copies)
        write_print_shop_library(library, "grbig", 20000)
        program_times, cp_times = [], []
        for _ in range(args.runs):
            remove(library, {"grbig.nam", "grbig.dat"})
            seconds, _, status = run_redirected(binary, library, b"1grbig\n",
                                                os.path.join(work, "big.log"))
            if status != 0:
                raise RuntimeError("choice 1 ended with status %d" % status)
            program_times.append(seconds)
            remove(copies, set())
            cp_times.append(timed(["cp", "library/grbig.nam", "library/grbig.dat", "copies/"],
                                  work))
        program, cp = statistics.median(program_times), statistics.median(cp_times)
        report.figure("20,000 graphics, Print Shop to PrintMaster",
                      "meldix %.3f s, cp %.3f s" % (program, cp), program / cp, 2.0)

        # 2,000 pictures against split writing 2,000 files of 1,256 bytes.
        pictures = os.path.join(work, "pictures")
        pieces = os.path.join(work, "pieces")
        os.makedirs(pictures)
        os.makedirs(pieces)
        write_print_shop_library(pictures, "grpics", 2000)
        with open(os.path.join(work, "whole.bin"), "wb") as f:
            f.write(bytes(2000 * 1256))
        program_times, split_times = [], []
        for _ in range(args.runs):
            remove(pictures, {"grpics.nam", "grpics.dat"})
            seconds, _, status = run_redirected(binary, pictures, b"2grpics\n",
                                                os.path.join(work, "pics.log"))
            if status != 0:
                raise RuntimeError("choice 2 ended with status %d" % status)
            program_times.append(seconds)
            remove(pieces, set())
            split_times.append(timed(["split", "-b", "1256", "-a", "4", "-d", "../whole.bin",
                                      "piece"], pieces))
        if len([n for n in os.listdir(pictures) if n.endswith(".ART")]) != 2000:
            raise RuntimeError("choice 2 did not write 2,000 pictures")
        program, split = statistics.median(program_times), statistics.median(split_times)
        report.figure("2,000 pictures (choice 2)",
                      "meldix %.3f s, split %.3f s" % (program, split), program / split, 2.0)

        # Peak memory: 20,000 graphics against 10.
        small = os.path.join(work, "small")
        os.makedirs(small)
        write_print_shop_library(small, "grsmall", 10)
        peaks = {}
        for directory, base in ((small, "grsmall"), (library, "grbig")):
            samples = []
            for _ in range(3):
                remove(directory, {base + ".nam", base + ".dat"})
                _, rss, _ = run_redirected(binary, directory, b"1" + base.encode() + b"\n",
                                           os.path.join(work, "memory.log"))
                samples.append(rss)
            peaks[base] = statistics.median(samples)
        report.figure("peak memory, 20,000 graphics against 10",
                      "%d KiB against %d KiB" % (peaks["grbig"], peaks["grsmall"]),
                      peaks["grbig"] / peaks["grsmall"], 1.5)

        # Bytes to a terminal against the transcript, 150 graphics.
        terminal = os.path.join(work, "terminal")
        os.makedirs(terminal)
        write_print_shop_library(terminal, "grmid", 150)
        remove(terminal, {"grmid.nam", "grmid.dat"})
        transcript = os.path.join(work, "mid.log")
        _, _, status = run_redirected(binary, terminal, b"1grmid\n6", transcript)
        transcript_bytes = os.path.getsize(transcript)
        remove(terminal, {"grmid.nam", "grmid.dat"})
        terminal_bytes = run_in_terminal(binary, terminal, "grmid")
        report.figure("bytes to the terminal, 150 graphics",
                      "%d bytes against a %d-byte transcript" % (terminal_bytes,
                                                                 transcript_bytes),
                      terminal_bytes / transcript_bytes, 2.0)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if not args.no_routines:
        print()
        subprocess.run([routines, "--benchmark_min_time=0.2"], check=True)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
