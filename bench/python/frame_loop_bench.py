#!/usr/bin/env python3
"""Frames per second of a Python loop over a VGA recording, with every plane
taken as a NumPy array, as a ratio to the same loop in C++
(frame_loop_bench); and the cost of frame.depth against np.frombuffer on
bytes already in memory.

    python3 bench/python/frame_loop_bench.py --build build/release [--rounds 5]

A recording plays at most at 120 fps (its pace), so the loops are compared
at that pace: frames per second shows whether Python keeps up, and CPU time
per frame (the whole process, library threads included) what the binding
costs. The two loops run in turn, in alternating order, so that a load on
the machine weighs on both alike; the load averages are printed.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
import timeit
from pathlib import Path


def python_loop(sorrel, recording):
    """(fps, cpu ms per frame) of one play of the recording."""
    with sorrel.Pipeline.recording(recording) as pl:
        pl.start()
        frames, touched = 0, 0
        for frame in pl:
            if frames == 0:
                first, cpu_first = time.perf_counter(), time.process_time()
            frames += 1
            for plane in (frame.depth, frame.ir, *frame.raw):
                if plane is not None:
                    touched += int(plane[0, 0]) + int(plane[-1, -1])
            last = time.perf_counter()
        cpu = time.process_time() - cpu_first
    return (frames - 1) / (last - first), cpu * 1000 / (frames - 1)


def cpp_loop(program, recording):
    out = subprocess.run([str(program), f"--recording={recording}", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    run = json.loads(out)["benchmarks"][0]
    return run["fps"], run["cpu_ms_per_frame"]


def access_cost(sorrel, np, recording):
    """Seconds per access: frame.depth, and np.frombuffer(...).reshape on bytes."""
    with sorrel.Pipeline.recording(recording) as pl:
        pl.start()
        frame = pl.next()
        data = frame.depth.tobytes()
        height, width = frame.depth.shape
        n = 200000
        depth = min(timeit.repeat(lambda: frame.depth, number=n, repeat=5)) / n
        buffer = min(timeit.repeat(lambda: np.frombuffer(data, np.uint16).reshape(height, width),
                                   number=n, repeat=5)) / n
    return depth, buffer


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, required=True, help="the build tree (Release)")
    parser.add_argument("--recording", type=Path, help="a VGA recording (default: a 240-frame sample at 120 fps)")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    sys.path.insert(0, str(args.build / "python" / "module"))
    import numpy as np
    import sorrel

    with tempfile.TemporaryDirectory() as scratch:
        recording = args.recording
        if recording is None:
            out = subprocess.run([str(args.build / "tools" / "sorrel" / "sorrel"), "sample", scratch,
                                  "--frames", "240", "--fps", "120"], check=True, capture_output=True, text=True)
            recording = Path(out.stdout.strip())
        for f in recording.glob("RecImage_*.raw"):  # into the page cache
            f.read_bytes()
        program = args.build / "bench" / "python" / "frame_loop_bench"
        load_before = os.getloadavg()
        rows = []
        for round_ in range(args.rounds):
            loops = [("C++", lambda: cpp_loop(program, recording)), ("Python", lambda: python_loop(sorrel, recording))]
            if round_ % 2:
                loops.reverse()
            result = {name: run() for name, run in loops}
            rows.append(result)
            print(f"round {round_ + 1}: C++ {result['C++'][0]:6.1f} fps {result['C++'][1]:6.3f} ms CPU/frame"
                  f" | Python {result['Python'][0]:6.1f} fps {result['Python'][1]:6.3f} ms CPU/frame")
        depth, buffer = access_cost(sorrel, np, recording)
        load_after = os.getloadavg()

    fps_ratio = statistics.median(r["Python"][0] / r["C++"][0] for r in rows)
    cpu_ratio = statistics.median(r["Python"][1] / r["C++"][1] for r in rows)
    print(f"fps Python / C++ (median of {args.rounds}): {fps_ratio:.3f}   (goal >= 0.9)")
    print(f"CPU per frame Python / C++ (median): {cpu_ratio:.3f}")
    print(f"frame.depth {depth * 1e9:.0f} ns, np.frombuffer(bytes).reshape {buffer * 1e9:.0f} ns:"
          f" ratio {depth / buffer:.2f}")
    print("load average (1, 5, 15 min) before: %.2f %.2f %.2f, after: %.2f %.2f %.2f"
          % (*load_before, *load_after))


if __name__ == "__main__":
    main()
