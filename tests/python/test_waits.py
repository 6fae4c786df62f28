"""Waiting for a frame: a deadline, Ctrl-C, other Python threads running
meanwhile, and a close from another thread."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import pytest

import sorrel


def paused(recording):
    """A started playback, paused with nothing on its way: waits for a frame
    last until they end."""
    pl = sorrel.Pipeline.recording(recording)
    pl.start()
    pl.pause()
    try:
        while True:
            pl.next(timeout=0.3)
    except sorrel.Error as e:
        assert e.result == sorrel.Result.Timeout
    return pl


def test_a_wait_ends_with_timeout_at_its_deadline_and_other_threads_run_meanwhile(recording):
    with paused(recording) as pl:
        ticks = 0
        stop = threading.Event()

        def count():
            nonlocal ticks
            while not stop.is_set():
                ticks += 1

        counter = threading.Thread(target=count)
        counter.start()
        start = time.monotonic()
        with pytest.raises(sorrel.Error) as waited:
            pl.next(timeout=0.5)
        elapsed = time.monotonic() - start
        stop.set()
        counter.join()
        assert waited.value.result == sorrel.Result.Timeout and waited.value.stage is None
        assert 0.45 <= elapsed < 5
        assert ticks > 1000  # the interpreter lock was free while waiting


def test_close_from_another_thread_ends_a_wait(recording):
    pl = paused(recording)
    threading.Timer(0.3, pl.close).start()
    with pytest.raises(sorrel.Error) as ended:
        pl.next(timeout=None)
    assert ended.value.result == sorrel.Result.Canceled and ended.value.stage == 0
    assert pl.closed


def test_ctrl_c_interrupts_a_wait_without_limit(recording):
    child = subprocess.Popen([sys.executable, "-c", textwrap.dedent(f"""
        import sorrel
        pl = sorrel.Pipeline.recording({str(recording)!r})
        pl.start()
        pl.pause()
        print("waiting", flush=True)
        try:
            while True:
                pl.next(timeout=None)
        except KeyboardInterrupt:
            print("interrupted", flush=True)
        """)], stdout=subprocess.PIPE, text=True, env=os.environ)
    killer = threading.Timer(20, child.kill)  # a wait that ignores Ctrl-C fails, not hangs
    killer.start()
    try:
        assert child.stdout.readline().strip() == "waiting"
        time.sleep(0.3)
        child.send_signal(signal.SIGINT)
        assert child.stdout.readline().strip() == "interrupted"
        assert child.wait(timeout=20) == 0
    finally:
        killer.cancel()
        child.kill()
