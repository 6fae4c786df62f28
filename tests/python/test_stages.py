"""The library's stages from Python: point clouds equal to the sorrel tool's
export, recording to a directory, the smoothing stage's commands."""

import subprocess

import numpy as np
import pytest

import sorrel
from conftest import read_recording, sorrel_tool

EXPORTED_FRAME = 3


def read_ply(path):
    """x, y, z and grey of an ASCII PLY written by `sorrel export`."""
    header, body = path.read_text().split("end_header", 1)
    count = int(header.split("element vertex")[1].split()[0])
    values = np.fromstring(body, dtype=np.float64, sep=" ").reshape(-1, 6)
    assert len(values) == count
    return values[:, :3], values[:, 3].astype(np.uint8)


def frame_at(pl, index):
    """Frame `index` of a started playback: paused and sought there."""
    pl.next()
    pl.pause()
    pl.seek(index)
    for frame in pl:  # frames that were on their way come first
        if frame.play_time.current == index + 1:
            return frame
    pytest.fail(f"frame {index} did not arrive")


@pytest.mark.parametrize("placement", [None, (120, -40, 1500, 10.0, -25.0, 90.0)])
def test_point_cloud_equals_the_exported_ply(recording, tmp_path, placement):
    command = [sorrel_tool(), "export", str(recording), "--frame", str(EXPORTED_FRAME), "--out", str(tmp_path), "--ply"]
    if placement:
        command += ["--world", ",".join(str(v) for v in placement)]
    subprocess.run(command, check=True, capture_output=True)
    ply_xyz, ply_grey = read_ply(tmp_path / "PointCloud.ply")

    with sorrel.Pipeline.recording(recording) as pl:
        lens = pl.add_lens(point_cloud=True)
        pl.open()
        assert lens.corrects_distortion()
        lens.attach_ir()
        if placement:
            lens.world_coordinates()
            lens.placement(origin=placement[:3], rotation=placement[3:])
        pl.start()
        points = frame_at(pl, EXPORTED_FRAME).points
    assert points.dtype.names == ("attr", "x", "y", "z") and points.shape == (640 * 480,)
    valid = points[points["attr"] != sorrel.INVALID_POINT]
    xyz = np.stack([valid["x"], valid["y"], -valid["z"]], axis=1)  # the file's z points at the viewer
    assert xyz.shape == ply_xyz.shape
    assert np.allclose(xyz, ply_xyz, rtol=0, atol=1e-5)  # five decimals in the file
    grey = (valid["attr"].astype(np.uint64) * 255 // valid["attr"].max()).astype(np.uint8)
    assert np.array_equal(grey, ply_grey)


def test_recording_from_the_emulated_camera_plays_back_the_frames_received(tmp_path):
    received = {}
    with sorrel.Pipeline.camera(emulated=True) as pl:
        recorder = pl.add_recorder()
        pl.start()
        directory = recorder.start(tmp_path, frames=5, packing=2)
        assert directory.parent == tmp_path and directory.name.startswith("Rec_") and not recorder.done
        after = 2  # the completion may come before the last frame recorded
        for frame in pl:
            received[frame.number] = frame.depth.copy()
            after -= recorder.done
            if after == 0:
                break
        assert recorder.directory == directory
    recorded = read_recording(directory)
    assert len(recorded) == 5
    for frame in recorded:  # the recorder saw the frames on their way to Python
        assert np.array_equal(frame.planes[0], received[int(frame.info["number"])])


def test_smoothing_stage_filters_the_depth(recording):
    expected = read_recording(recording)
    with sorrel.Pipeline.recording(recording) as pl:
        smoothing = pl.add_smoothing(median=True)
        pl.open()
        assert smoothing.available("median") and smoothing.available(sorrel.SmoothingFilter.FlyingPixel)
        params = sorrel.SmoothingParams()
        params.median.ksize = 4
        with pytest.raises(sorrel.Error) as refused:
            smoothing.set_params(params)
        assert refused.value.result == sorrel.Result.OutOfRange and refused.value.stage is None
        params.median.ksize = 5
        smoothing.set_params(params)
        smoothing.set_threads(2)
        pl.start()
        frame = pl.next()
        raw = expected[frame.play_time.current - 1].planes[0]
        assert not np.array_equal(frame.depth, raw)          # filtered in place
        assert np.array_equal(frame.ir, expected[frame.play_time.current - 1].planes[1])  # IR untouched
        with pytest.raises(ValueError):
            smoothing.enable("blur")
