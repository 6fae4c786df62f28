"""Frames as arrays: no copies, a held frame stays out of the pool, and an
array outlives its pipeline without reading freed memory (run under
AddressSanitizer too: tobytes() reads through memcpy, which it checks)."""

import gc

import numpy as np
import pytest

import sorrel
from conftest import SAMPLE_FRAMES, read_recording


def test_arrays_view_the_frame_without_a_copy(recording):
    with sorrel.Pipeline.recording(recording) as pl:
        pl.add_lens()
        pl.start()
        frame = pl.next()
        for take in (lambda f: f.depth, lambda f: f.ir, lambda f: f.raw[3], lambda f: f.points):
            first, second = take(frame), take(frame)
            assert not first.flags.owndata and np.shares_memory(first, second)
            assert first.ctypes.data == second.ctypes.data
        depth, again = frame.depth, frame.depth
        depth[0, 0] ^= 0x5A5A  # a write through one view shows in the other
        assert again[0, 0] == depth[0, 0]
        xyz = frame.points.view(np.float32).reshape(-1, 4)[:, 1:]
        assert np.shares_memory(xyz, frame.points) and np.array_equal(xyz[:, 2], frame.points["z"])


def test_a_frame_held_by_an_array_is_not_reused(recording):
    expected = read_recording(recording)
    with sorrel.Pipeline.recording(recording) as pl:
        pl.start()
        frame = pl.next()
        position = frame.play_time.current - 1
        depth = frame.depth
        del frame  # the array alone holds the frame now
        assert sum(1 for _ in pl) == SAMPLE_FRAMES - 1  # the others go through the pool
        assert np.array_equal(depth, expected[position].planes[0])


def test_release_drops_the_frames_hold_and_arrays_keep_theirs(recording):
    expected = read_recording(recording)
    with sorrel.Pipeline.recording(recording) as pl:
        pl.start()
        with pl.next() as frame:
            position = frame.play_time.current - 1
            ir = frame.ir
        assert frame.released
        with pytest.raises(ValueError):
            frame.depth
        assert sum(1 for _ in pl) == SAMPLE_FRAMES - 1
        assert np.array_equal(ir, expected[position].planes[1])


def test_holding_more_frames_than_the_pool_has_raises_the_librarys_error(recording):
    expected = read_recording(recording)
    with sorrel.Pipeline.recording(recording) as pl:
        pl.start()
        held = []
        with pytest.raises(sorrel.Error) as exhausted:
            for _ in range(SAMPLE_FRAMES):
                held.append(pl.next())
        assert exhausted.value.result == sorrel.Result.Empty and exhausted.value.stage == 0
        assert 0 < len(held) < SAMPLE_FRAMES
        for frame in held:  # every held frame is still its own
            assert np.array_equal(frame.depth, expected[frame.play_time.current - 1].planes[0])
        del held, frame
        pl.stop()
        pl.start()  # with the frames back, frames come again
        assert pl.next().play_time.current == 1


@pytest.mark.parametrize("end", ["close", "collect"])
def test_arrays_outlive_their_pipeline(recording, end):
    pl = sorrel.Pipeline.recording(recording)
    pl.add_lens()
    pl.start()
    frame = pl.next()
    depth, points, kept = frame.depth, frame.points, frame
    depth_bytes, points_bytes = depth.tobytes(), points.tobytes()
    del frame
    if end == "close":
        pl.close()
    del pl
    gc.collect()
    assert depth.tobytes() == depth_bytes and points.tobytes() == points_bytes
    assert kept.depth.tobytes() == depth_bytes and kept.number == kept.info.number
    del kept
    assert depth.tobytes() == depth_bytes


def test_a_closed_pipeline_raises(recording):
    pl = sorrel.Pipeline.recording(recording)
    pl.close()
    for call in (pl.start, pl.next, lambda: pl.get("mode")):
        with pytest.raises(sorrel.Error) as closed:
            call()
        assert closed.value.result == sorrel.Result.InvalidState and "closed" in str(closed.value)
