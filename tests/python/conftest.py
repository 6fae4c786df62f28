"""Fixtures of the Python module's tests: a sample recording written by the
sorrel tool, and a reader of recordings that knows the file format."""

import ctypes
import gc
import json
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

import sorrel

PLANE_NAMES = ["Depth", "IR", "RAW G1", "RAW G2", "RAW G3", "RAW G4"]

# The frame information at the start of each plane's info line.
INFO_LINE = np.dtype([("number", "<u4"), ("tv_sec", "<i8"), ("tv_nsec", "<i8"), ("frm_err", "<u2"),
                      ("temperature", "<u2"), ("light_cnt", "<u4"), ("conv_stat", "u1")])

SAMPLE_FRAMES = 10


def sorrel_tool():
    return os.environ.get("SORREL_TOOL", "sorrel")


def write_sample(directory, frames, fps, packing):
    """Writes a synthetic VGA recording with the sorrel tool; its path."""
    out = subprocess.run([sorrel_tool(), "sample", str(directory), "--frames", str(frames), "--fps", str(fps),
                          "--packing", str(packing)], check=True, capture_output=True, text=True)
    return Path(out.stdout.strip())


@pytest.fixture(scope="session")
def recording(tmp_path_factory):
    """Ten VGA frames at 10 fps (slow enough that no frame is dropped on a
    loaded machine), four frames per file."""
    return write_sample(tmp_path_factory.mktemp("sample"), SAMPLE_FRAMES, 10, 4)


class RecordedFrame:
    def __init__(self):
        self.planes = [None] * 6  # uint16 (height, width) per slot
        self.info = None          # the first plane's info line


def read_recording(directory):
    """Every frame of a recording, straight from its files."""
    directory = Path(directory)
    desc = json.loads((directory / "RecInfo.json").read_text())
    packing = int(desc["Record"]["packing_frames"])
    slots = []
    for image in desc["Mode"]["Images"]:
        width, height, bpp = int(image["width"]), int(image["height"]), int(image["bpp"])
        if width * height * bpp:
            slots.append((PLANE_NAMES.index(image["kind"]), width, height, bpp))
    frames = []
    for path in sorted(directory.glob("RecImage_*.raw")):
        data = path.read_bytes()
        pos = 0
        for _ in range(packing):
            if pos >= len(data):
                break
            frame = RecordedFrame()
            for slot, width, height, bpp in slots:
                size = width * height * bpp
                frame.planes[slot] = np.frombuffer(data, "<u2", width * height, pos).reshape(height, width)
                info = np.frombuffer(data, INFO_LINE, 1, pos + size)[0]
                frame.info = frame.info if frame.info is not None else info
                pos += size + bpp * width
            frames.append(frame)
    return frames


def frame_info(info):
    """An info line as the module's FrameInfo."""
    return sorrel.FrameInfo(number=int(info["number"]),
                            time=sorrel.TimeStamp(tv_sec=int(info["tv_sec"]), tv_nsec=int(info["tv_nsec"])),
                            frm_err=int(info["frm_err"]), temperature=int(info["temperature"]),
                            light_cnt=int(info["light_cnt"]), conv_stat=int(info["conv_stat"]))


@pytest.hookimpl(trylast=True)
def pytest_sessionfinish(session):
    """Under AddressSanitizer (SORREL_LEAK_CHECK set): the leak check, run
    here, while the interpreter still holds what it holds until its exit
    (its own and the module's functions), so that what it reports is memory
    nothing refers to any more."""
    if not os.environ.get("SORREL_LEAK_CHECK"):
        return
    # The suppressions name the allocating code only when stacks are short.
    assert "malloc_context_size=3" in os.environ.get("ASAN_OPTIONS", "").split(":")
    gc.collect()
    if ctypes.CDLL(None).__lsan_do_recoverable_leak_check() != 0:
        session.exitstatus = pytest.ExitCode.TESTS_FAILED
