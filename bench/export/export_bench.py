#!/usr/bin/env python3
"""Clip export against the ffmpeg program, in the same run.

Makes (once, kept in the build folder) a 60-second pair: 1080p front, 720p rear, 30 fps. Then
exports it side by side with the overlay through `kestrivane-cli export`, and has the `ffmpeg`
program do the same decode, scale (the rear to the front's size), stack and encode with the same
encoder, preset, quality and pixel format, without the overlay. Each runs RUNS times, alternately;
the table gives the median wall time, peak resident memory (the process and its children) and
frames per second of each, and the ratios export / ffmpeg.

usage: export_bench.py BUILD_DIR [RUNS]
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

FPS, SECONDS, PRESET, CRF = 30, 60, "veryfast", "21"


def run(cmd, env=None):
    """Wall seconds and peak RSS (KiB) of one command and everything it starts."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{err[-2000:]}")
    return wall, usage.ru_maxrss


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    cli = os.path.join(build, "tools/cli/kestrivane-cli")
    camsim = os.path.join(build, "tools/camsim/camsim")
    data = os.path.join(build, "bench-data/export")
    front = os.path.join(data, "drf0_20260307_142000.mp4")
    rear = os.path.join(data, "drf1_20260307_142000.mp4")
    if not (os.path.isfile(front) and os.path.isfile(rear)):
        print("making the 60 s 1080p + 720p pair (once)...", flush=True)
        subprocess.run([camsim, "pair", data, "--start", "20260307_142000", "--seconds", str(SECONDS),
                        "--front", "1920x1080", "--rear", "1280x720", "--fps", str(FPS)], check=True)
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, KESTRIVANE_HOME=os.path.join(tmp, "home"))
        ours = [cli, "export", front, os.path.join(tmp, "ours.mp4"), "--layout", "side"]
        theirs = ["ffmpeg", "-v", "error", "-y", "-i", front, "-i", rear, "-filter_complex",
                  "[1:v]scale=1920:1080:flags=bilinear[r];[0:v][r]hstack=inputs=2[v]", "-map", "[v]",
                  "-an", "-c:v", "libx264", "-preset", PRESET, "-crf", CRF, "-pix_fmt", "yuv420p",
                  "-movflags", "+faststart", os.path.join(tmp, "ffmpeg.mp4")]
        times = {"export": [], "ffmpeg": []}
        peaks = {"export": [], "ffmpeg": []}
        for i in range(runs):
            for name, cmd in (("export", ours), ("ffmpeg", theirs)):
                wall, peak = run(cmd, env)
                times[name].append(wall)
                peaks[name].append(peak)
                print(f"run {i + 1} {name}: {wall:.1f} s, {peak / 1024:.0f} MiB", flush=True)
    frames = FPS * SECONDS
    t = {k: statistics.median(v) for k, v in times.items()}
    m = {k: statistics.median(v) for k, v in peaks.items()}
    print()
    print(f"60 s of 1080p + 720p side by side (3840x1080 H.264, {PRESET}), median of {runs} runs")
    print(f"{'':10}{'time s':>10}{'fps':>10}{'peak MiB':>10}")
    for k in ("export", "ffmpeg"):
        print(f"{k:10}{t[k]:>10.1f}{frames / t[k]:>10.1f}{m[k] / 1024:>10.0f}")
    print(f"ratio export/ffmpeg: time {t['export'] / t['ffmpeg']:.2f}, peak memory {m['export'] / m['ffmpeg']:.2f}")
    print(f"load average at the end: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
