#!/usr/bin/env python3
"""Memory and time of the command line's sources inside disk images and large host folders.

Builds the release preset (build/release) unless --meldix names a binary, writes crafted
sources into a fresh folder and runs `meldix list` over each under `/usr/bin/time -v`:

  * memory: ten copies of a 32 MB ProDOS volume, each holding four tree files that claim
    16,777,215 bytes with an all-zero master index (named A.PNG to D.PNG), listed with -r:
    every peak against 256 MB, every run's CPU time against 5 s;
  * scans, each at a size and at twice it, the runs interleaved (--runs of each, medians): a
    ProDOS volume of empty entries (32,500 and 65,000), a ProDOS volume of subfolders of 12
    files each (2,500 and 5,000 subfolders) listed with -r, a host folder of Print Shop pairs
    (.NAM + .DAT, 10,000 and 20,000). Twice the size in twice the time is a scan that grows
    with what it scans; a ratio near 4 is one that grows with its square. The target is a
    ratio of at most 3, and every run under 5 s of CPU.

A benchmark, not a test: the tests check what is listed. `--meldix OTHER` measures another
build (an earlier commit's) on the same sources.
Usage: bench/container_sources.py [--meldix BINARY] [--build-dir DIR] [--runs N] [--keep]
Exit status 1 when a run goes over a limit or a ratio over its target.
"""
import argparse
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIMIT_KIB = 256 * 1024
LIMIT_CPU_SECONDS = 5.0
RATIO_TARGET = 3.0
BLOCK = 512
ENTRY_BYTES = 0x27
ENTRIES_A_BLOCK = 13


def build(build_dir):
    for step in (["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                  "-DMELDIX_BUILD_TESTS=OFF"],
                 ["cmake", "--build", build_dir, "--target", "meldix", "-j", "8"]):
        done = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            sys.exit(done.stdout)
    return os.path.join(build_dir, "meldix")


class ProdosVolume:
    """A ProDOS volume in ProDOS order, written block by block into a sparse file: the volume
    directory from block 2, then whatever blocks the caller asks for."""

    def __init__(self, blocks):
        self.blocks = blocks
        self.written = {}
        self.next_free = 7

    def allocate(self, count=1):
        first = self.next_free
        self.next_free += count
        return first

    def header(self, storage, name):
        entry = bytearray(ENTRY_BYTES)
        entry[0] = storage << 4 | len(name)
        entry[1:1 + len(name)] = name.encode()
        entry[0x1F] = ENTRY_BYTES
        entry[0x20] = ENTRIES_A_BLOCK
        return entry

    @staticmethod
    def entry(storage, name, file_type, key, end_of_file):
        entry = bytearray(ENTRY_BYTES)
        entry[0] = storage << 4 | len(name)
        entry[1:1 + len(name)] = name.encode()
        entry[0x10] = file_type
        entry[0x11:0x13] = struct.pack("<H", key)
        entry[0x15:0x18] = struct.pack("<I", end_of_file)[:3]
        return entry

    def directory(self, first_block, header, entries, extra_blocks=None):
        """A directory of `header` then `entries`, from `first_block` on, in as many chained
        blocks as it needs (taken from `extra_blocks`, else allocated)."""
        slots = [header] + entries
        count = (len(slots) + ENTRIES_A_BLOCK - 1) // ENTRIES_A_BLOCK
        chain = [first_block] + [self.allocate() for _ in range(count - 1)]
        for i, block in enumerate(chain):
            data = bytearray(BLOCK)
            data[0:2] = struct.pack("<H", chain[i - 1] if i > 0 else 0)
            data[2:4] = struct.pack("<H", chain[i + 1] if i + 1 < len(chain) else 0)
            for k, slot in enumerate(slots[i * ENTRIES_A_BLOCK:(i + 1) * ENTRIES_A_BLOCK]):
                data[4 + k * ENTRY_BYTES:4 + (k + 1) * ENTRY_BYTES] = slot
            self.written[block] = data

    def volume(self, name, entries):
        header = self.header(0xF, name)
        header[0x25:0x27] = struct.pack("<H", self.blocks)
        self.directory(2, header, entries)

    def write(self, path):
        with open(path, "wb") as image:
            image.truncate(self.blocks * BLOCK)
            for block, data in self.written.items():
                image.seek(block * BLOCK)
                image.write(data)


def sparse_trees(path):
    """32 MB: four tree files of 16,777,215 bytes whose master index is all zeros."""
    volume = ProdosVolume(65535)
    master = volume.allocate()  # left zero: every index block sparse
    volume.volume("TREES", [volume.entry(3, name, 0x06, master, 0xFFFFFF)
                            for name in ("A.PNG", "B.PNG", "C.PNG", "D.PNG")])
    volume.write(path)


def empty_entries(path, count):
    """A 32 MB volume of `count` empty seedlings (each entry has a block of its own to claim)."""
    volume = ProdosVolume(65535)
    volume.allocate(5)
    volume.volume("EMPTY", [volume.entry(1, f"F{i:05d}", 0x06, 0, 0) for i in range(count)])
    volume.write(path)


def subfolders(path, count):
    """`count` subfolders of 12 empty files each."""
    volume = ProdosVolume(65535)
    keys = [volume.allocate() for _ in range(count)]
    for i, key in enumerate(keys):
        header = volume.header(0xE, f"D{i:05d}")
        volume.directory(key, header,
                         [volume.entry(1, f"F{k:02d}", 0x06, 0, 0) for k in range(12)])
    volume.volume("FOLDERS", [volume.entry(0xD, f"D{i:05d}", 0x0F, key, 0)
                              for i, key in enumerate(keys)])
    volume.write(path)


def print_shop_pairs(folder, count):
    os.makedirs(folder)
    names = b"PICTURE".ljust(16, b" ")
    data = bytes(572)
    for i in range(count):
        with open(os.path.join(folder, f"GR{i:05d}.NAM"), "wb") as name_file:
            name_file.write(names)
        with open(os.path.join(folder, f"GR{i:05d}.DAT"), "wb") as data_file:
            data_file.write(data)


def measure(binary, arguments, folder):
    """The peak resident set (KiB), the CPU time (user + system) and the exit status of a run."""
    with open(os.devnull, "wb") as null:
        run = subprocess.run(["/usr/bin/time", "-v", binary] + arguments, cwd=folder,
                             stdout=null, stderr=subprocess.PIPE, text=True)
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))
    user = float(re.search(r"User time \(seconds\): (\S+)", run.stderr).group(1))
    system = float(re.search(r"System time \(seconds\): (\S+)", run.stderr).group(1))
    status = re.search(r"Exit status: (\d+)", run.stderr)
    return peak, user + system, int(status.group(1)) if status else run.returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--meldix", help="the binary to measure (default: a release build)")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--keep", action="store_true", help="keep the folder of sources")
    options = parser.parse_args()
    binary = os.path.abspath(options.meldix) if options.meldix else build(options.build_dir)
    folder = tempfile.mkdtemp(prefix="meldix-container-sources-")
    missed = False
    try:
        trees = os.path.join(folder, "trees")
        os.makedirs(trees)
        sparse_trees(os.path.join(trees, "copy0.po"))
        for i in range(1, 10):
            shutil.copyfile(os.path.join(trees, "copy0.po"), os.path.join(trees, f"copy{i}.po"))
        peak, cpu, status = measure(binary, ["list", "-r", "trees"], folder)
        over = peak >= LIMIT_KIB or cpu >= LIMIT_CPU_SECONDS
        missed |= over
        print(f"{'ten 32 MB volumes of sparse trees, list -r':52} {peak / 1024:8.1f} MB "
              f"{cpu:6.2f} s CPU  status {status}  {'FAIL' if over else 'PASS'}")
        scans = [
            ("ProDOS volume of {} empty entries, list", 32500, empty_entries, False),
            ("ProDOS volume of {} subfolders of 12 files, list -r", 2500, subfolders, False),
            ("host folder of {} Print Shop pairs, list", 10000, print_shop_pairs, True),
        ]
        for title, size, make, is_folder in scans:
            sources = []
            for count in (size, 2 * size):
                name = f"{make.__name__}-{count}" + ("" if is_folder else ".po")
                make(os.path.join(folder, name), count)
                sources.append(name)
            times = {name: [] for name in sources}
            for _ in range(options.runs):
                for name in sources:
                    peak, cpu, status = measure(binary, ["list", "-r", name], folder)
                    times[name].append(cpu)
                    missed |= peak >= LIMIT_KIB or cpu >= LIMIT_CPU_SECONDS
            small, large = (statistics.median(times[name]) for name in sources)
            ratio = large / max(small, 1e-3)
            missed |= ratio > RATIO_TARGET
            print(f"{title.format(2 * size):52} {large:6.2f} s CPU against {small:6.2f} s at "
                  f"half: ratio {ratio:4.2f}  {'FAIL' if ratio > RATIO_TARGET else 'PASS'}")
        print(f"limits: {LIMIT_KIB // 1024} MB and {LIMIT_CPU_SECONDS:.0f} s of CPU a run; "
              f"a ratio of at most {RATIO_TARGET:.0f} for twice the size")
    finally:
        if options.keep:
            print("sources kept in", folder)
        else:
            shutil.rmtree(folder)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
