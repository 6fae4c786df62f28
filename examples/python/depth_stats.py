#!/usr/bin/env python3
"""Sorrel from Python: the depth of the first frame of a recording (or of the
emulated camera) with its statistics, and its point cloud saved for Open3D.

    python3 depth_stats.py [Rec_YYYYMMDD_HHMMSS] [--show]

--show displays the depth image (needs matplotlib). The point cloud goes to
PointCloud.ply: open3d.io.read_point_cloud("PointCloud.ply") reads it.
"""
import sys

import numpy as np

import sorrel

args = [a for a in sys.argv[1:] if not a.startswith("--")]
pl = sorrel.Pipeline.recording(args[0]) if args else sorrel.Pipeline.camera(emulated=True)
with pl:                                   # closes the pipeline at the end
    pl.add_lens()                          # distortion-corrected point clouds
    pl.start()
    with pl.next() as frame:               # the frame goes back at the end of the block
        depth = frame.depth                # uint16 (height, width) over the frame itself, mm
        valid = (depth != 0) & (depth != sorrel.INVALID_DEPTH)
        mm = depth[valid]                  # a copy of the valid pixels
        print(f"frame {frame.number}: {depth.shape[1]} x {depth.shape[0]}, {mm.size} valid pixels, "
              f"{mm.min()}-{mm.max()} mm, mean {mm.mean():.0f} mm, median {np.median(mm):.0f} mm")
        points = frame.points              # (attr, x, y, z) per pixel, mm
        xyz = points.view(np.float32).reshape(-1, 4)[:, 1:]       # x, y, z: still a view
        xyz = xyz[points["attr"] != sorrel.INVALID_POINT]          # the valid points, copied
        if "--show" in sys.argv:
            import matplotlib.pyplot as plt
            plt.imshow(np.where(valid, depth, 0), cmap="turbo")
            plt.colorbar(label="mm")
            plt.show()

with open("PointCloud.ply", "wb") as ply:
    ply.write(f"ply\nformat binary_little_endian 1.0\nelement vertex {len(xyz)}\n"
              "property float x\nproperty float y\nproperty float z\nend_header\n".encode())
    ply.write(xyz.tobytes())
print(f"PointCloud.ply: {len(xyz)} points")
