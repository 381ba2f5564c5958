#!/usr/bin/env python3
"""verify_package on a 256 MiB package against `minisign -V` on the same file and signature.

Usage: verify_compare.py <path to verify_bench> [--size-mib N] [--rounds N]

Signs one random package with minisign twice (prehashed "ED" and legacy "Ed"), then alternates
the two verifiers for each mode and prints medians: verify_package alone on the in-memory package
(wall and processor time), the whole processes (ours includes loading the file into memory), and
the ratios ours / minisign (goal <= 1.0). Processor-time ratios hold up when other work shares the
machine; wall-time ratios do not.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(argv):
    """Wall seconds, CPU seconds (user + system) and standard output of one run."""
    cpu_before = cpu_of_children()
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(argv), done.stdout, done.stderr))
    return elapsed, cpu_of_children() - cpu_before, done.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("verify_bench")
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="pellucora-verify-bench-") as work:
        package = os.path.join(work, "package.bin")
        with open(package, "wb") as out:
            for _ in range(args.size_mib):
                out.write(os.urandom(1 << 20))
        pub, key = os.path.join(work, "k.pub"), os.path.join(work, "k.key")
        subprocess.run(["minisign", "-G", "-W", "-p", pub, "-s", key], check=True,
                       stdout=subprocess.DEVNULL)
        signatures = {}
        for mode, extra in (("ED", []), ("Ed", ["-l"])):
            sig = os.path.join(work, "package.%s.minisig" % mode)
            subprocess.run(["minisign", "-S", "-s", key, "-m", package, "-x", sig,
                            "-t", "version:1.0.0"] + extra, check=True, stdout=subprocess.DEVNULL)
            signatures[mode] = sig

        print("package %d MiB, %d rounds, alternating" % (args.size_mib, args.rounds))
        print("medians in seconds (wall / processor)")
        print("%-4s %15s %15s %15s | %12s %12s %12s" % (
            "mode", "verify_package", "ours process", "minisign -V",
            "verify cpu", "verify wall", "process cpu"))
        for mode, sig in signatures.items():
            runs = {name: [] for name in ("verify", "verify_cpu", "ours", "ours_cpu", "mini", "mini_cpu")}
            for _ in range(args.rounds):
                wall, cpu, output = timed([args.verify_bench, package, sig, pub, "1.0.0"])
                fields = output.split()
                runs["verify"].append(float(fields[1]))
                runs["verify_cpu"].append(float(fields[2]))
                runs["ours"].append(wall)
                runs["ours_cpu"].append(cpu)
                wall, cpu, _ = timed(["minisign", "-V", "-q", "-p", pub, "-m", package, "-x", sig])
                runs["mini"].append(wall)
                runs["mini_cpu"].append(cpu)
            m = {name: statistics.median(values) for name, values in runs.items()}
            print("%-4s %7.3f/%-7.3f %7.3f/%-7.3f %7.3f/%-7.3f | %12.2f %12.2f %12.2f" % (
                mode, m["verify"], m["verify_cpu"], m["ours"], m["ours_cpu"], m["mini"],
                m["mini_cpu"], m["verify_cpu"] / m["mini_cpu"], m["verify"] / m["mini"],
                m["ours_cpu"] / m["mini_cpu"]))
        print("ratios: ours / minisign -V; goal <= 1.0")


if __name__ == "__main__":
    main()
