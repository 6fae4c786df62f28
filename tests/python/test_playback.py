"""A recording played from Python: its frames as the files hold them, and the
playback controls."""

import numpy as np
import pytest

import sorrel
from conftest import SAMPLE_FRAMES, frame_info, read_recording


def test_every_frame_equals_the_recording_in_order_until_its_end(recording):
    expected = read_recording(recording)
    assert len(expected) == SAMPLE_FRAMES
    numbers = []
    with sorrel.Pipeline.recording(recording) as pl:
        pl.start()
        for frame in pl:
            index = frame.play_time.current - 1
            assert frame.play_time.total == SAMPLE_FRAMES
            recorded = expected[index]
            planes = [frame.depth, frame.ir, *frame.raw]
            for got, want in zip(planes, recorded.planes):
                assert got.dtype == np.uint16 and got.shape == want.shape == (480, 640)
                assert np.array_equal(got, want)
            assert frame.info == frame_info(recorded.info)
            assert frame.number == recorded.info["number"]
            assert frame.light_times == recorded.info["light_cnt"]
            assert frame.points is None  # no lens stage
            numbers.append(frame.number)
        # The end of the recording ended the loop; a later wait says so again.
        assert pl.next(timeout=1) is None
    assert numbers == [int(f.info["number"]) for f in expected]


def test_a_recording_that_ended_plays_again_on_start(recording):
    with sorrel.Pipeline.recording(recording) as pl:
        for _ in range(2):
            pl.start()
            assert sum(1 for _ in pl) == SAMPLE_FRAMES


def test_speed_steps(recording):
    with sorrel.Pipeline.recording(recording) as pl:
        pl.open()
        assert pl.play_time == sorrel.PlayTime(total=SAMPLE_FRAMES, current=0)
        assert pl.get("mode_list")[0].fps == 1000  # the sample's 10 fps
        pl.start()
        for step, state, rate in [("faster", sorrel.PlayState.FastPlay, 2000),
                                  ("faster", sorrel.PlayState.FastPlay, 3000),
                                  ("slower", sorrel.PlayState.FastPlay, 2000),
                                  ("slower", sorrel.PlayState.Play, 1000)]:
            getattr(pl, step)()
            status = pl.play_status
            assert (status.state, status.rate) == (state, rate), step
        with pytest.raises(sorrel.Error) as refused:  # 5 fps is below the slowest rate
            pl.slower()
        assert refused.value.result == sorrel.Result.OutOfRange and refused.value.stage is None


def test_seek_and_jumps_while_paused_deliver_that_frame(recording):
    expected = read_recording(recording)
    with sorrel.Pipeline.recording(recording) as pl:
        pl.start()
        pl.next()
        pl.pause()
        drain(pl)
        for move, arg, position in [("seek", 6, 6), ("backward", 4, 3), ("forward", 100, SAMPLE_FRAMES - 1),
                                    ("backward", 100, 0)]:
            getattr(pl, move)(arg)
            frame = pl.next()
            assert frame.play_time.current == position + 1, move
            assert np.array_equal(frame.depth, expected[position].planes[0])
            assert frame.errors & sorrel.FRAMES_LOST  # a seek marks the frame
        with pytest.raises(sorrel.Error) as past_end:
            pl.seek(SAMPLE_FRAMES)
        assert past_end.value.result == sorrel.Result.OutOfRange
        pl.pause()  # resumes
        assert pl.play_status.state == sorrel.PlayState.Play


def drain(pl):
    """Takes the frames still on their way (a paused playback sends no more)."""
    try:
        while True:
            pl.next(timeout=0.3)
    except sorrel.Error as e:
        assert e.result == sorrel.Result.Timeout and e.stage is None
