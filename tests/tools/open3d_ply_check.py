#!/usr/bin/env python3
"""sorrel export's point clouds as Open3D reads them.

Usage: open3d_ply_check.py SORREL_CLI

Writes a short sample recording, exports one frame's point cloud as ASCII
PLY (--ply) and as binary little-endian PLY (--ply-binary), and reads both
with Open3D: each holds the points its header declares, and the two hold
the same points (to the 5 decimals of the ASCII form) and colours.

Exits 77, which CTest counts as skipped, when Open3D (Debian's
python3-open3d) is not installed.
"""
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import open3d as o3d
except ImportError:
    print("Open3D is not installed (Debian package python3-open3d): skipped")
    sys.exit(77)


def declared_points(path):
    with open(path, "rb") as f:
        for line in f:
            if line.startswith(b"element vertex "):
                return int(line.split()[2])
    raise AssertionError(f"{path}: no vertex count")


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        rec = subprocess.run([cli, "sample", tmp, "--frames", "2"], check=True, capture_output=True,
                             text=True).stdout.splitlines()[0]
        clouds = {}
        for option in ("--ply", "--ply-binary"):
            out = os.path.join(tmp, option.strip("-"))
            subprocess.run([cli, "export", rec, "--frame", "1", "--out", out, option], check=True,
                           capture_output=True)
            path = os.path.join(out, "PointCloud.ply")
            cloud = o3d.io.read_point_cloud(path, format="ply")
            points = np.asarray(cloud.points)
            count = declared_points(path)
            assert count > 100000, f"{option}: only {count} points"
            assert points.shape == (count, 3), f"{option}: Open3D read {points.shape} of {count} points"
            assert cloud.has_colors(), f"{option}: no colours"
            clouds[option] = (points, np.asarray(cloud.colors))
        ascii_points, ascii_colours = clouds["--ply"]
        binary_points, binary_colours = clouds["--ply-binary"]
        worst = np.max(np.abs(ascii_points - binary_points) - 5e-6 - 1e-7 * np.abs(binary_points))
        assert worst <= 0, f"coordinates differ by {worst} beyond the ASCII rounding"
        assert np.array_equal(ascii_colours, binary_colours), "colours differ"
        print(f"Open3D read {len(binary_points)} points from both files")


if __name__ == "__main__":
    main()
