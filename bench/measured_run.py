"""What the benchmark scripts share: a release build of the targets they run, and one run of a
command under /usr/bin/time -v, read back as its peak memory, CPU time, wall time and status."""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(build_dir, targets=("meldix",)):
    """A release build of `targets` in `build_dir` (the tests left out); ends the script with
    the build's output when it fails."""
    for step in (["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                  "-DMELDIX_BUILD_TESTS=OFF"],
                 ["cmake", "--build", build_dir, "--target", *targets, "-j", "8"]):
        done = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            sys.exit(done.stdout)
    return build_dir


def timed(command, folder):
    """`command` run in `folder` under /usr/bin/time -v, its output thrown away: a dict of its
    peak resident set in KiB, its CPU seconds (user + system), its wall time as time prints it,
    and its exit status."""
    with open(os.devnull, "wb") as null:
        run = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=folder, stdout=null,
                             stderr=subprocess.PIPE, text=True, errors="replace")
    report = run.stderr
    status = re.search(r"Exit status: (\d+)", report)
    return {
        "peak_kib": int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1)),
        "cpu": float(re.search(r"User time \(seconds\): ([\d.]+)", report).group(1)) +
               float(re.search(r"System time \(seconds\): ([\d.]+)", report).group(1)),
        "wall": re.search(r"Elapsed \(wall clock\) time.*: (\S+)", report).group(1),
        "status": int(status.group(1)) if status else run.returncode,
    }
