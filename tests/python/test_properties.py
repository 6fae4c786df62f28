"""Properties by name against the emulated camera: reads, writes read back,
and what a refused value raises."""

import pytest

import sorrel


@pytest.fixture
def camera():
    with sorrel.Pipeline.camera(emulated=True) as pl:
        pl.open()
        yield pl


READS = [
    ("dev_info", sorrel.DeviceInfo),
    ("fov", sorrel.CamFov),
    ("ext_trg_type", sorrel.ExtTriggerType),
    ("ext_trg_offset", int),
    ("mode_list", list),
    ("mode", int),
    ("img_kinds", sorrel.ImgOutKind),
    ("img_format", list),
    ("cam_filter", sorrel.CamFilterInfo),
    ("lens_info", sorrel.LensInfo),
    ("light_times", sorrel.LightTimesInfo),
    ("ae_state", bool),
    ("ae_interval", sorrel.AEIntervalInfo),
    ("raw_sat_th", sorrel.SignalThresholdInfo),
    ("ir_dark_th", sorrel.SignalThresholdInfo),
    ("int_supp", sorrel.IntSuppInfo),
]


def test_every_camera_property_reads_as_its_type(camera):
    assert {name for name, (_, readable, _) in sorrel.PROPERTIES.items() if readable and not
            name.startswith("play_")} == {name for name, _ in READS}
    for name, kind in READS:
        assert isinstance(camera.get(name), kind), name
    assert camera.get("dev_info").firm_ver == sorrel.Version(major=3, minor=1, revision=7)
    assert [m.id for m in camera.get("mode_list")] == [0, 2]
    formats = camera.get("img_format")
    assert len(formats) == 6 and (formats[0].width, formats[0].height) == (640, 480)
    # The CMD_ name and the number name the same property.
    assert camera.get("CMD_LIGHT_TIMES") == camera.get(10) == camera.get("light_times")


def middle(record):
    return (record.min + record.max) // 2


RANGED = (sorrel.LightTimesInfo, sorrel.AEIntervalInfo, sorrel.SignalThresholdInfo)

# (name, what to write given the value read: (value, what reads back then))
WRITES = [
    ("light_times", lambda r: (middle(r), middle(r))),
    ("light_times", lambda r: (sorrel.LightTimesInfo(value=r.min), r.min)),
    ("ae_interval", lambda r: (middle(r), middle(r))),
    ("raw_sat_th", lambda r: (middle(r), middle(r))),
    ("ir_dark_th", lambda r: (sorrel.SignalThresholdInfo(value=r.max), r.max)),
    ("ext_trg_offset", lambda r: (7, 7)),
    ("ext_trg_type", lambda r: (sorrel.ExtTriggerType.Master, sorrel.ExtTriggerType.Master)),
    ("ext_trg_type", lambda r: (2, sorrel.ExtTriggerType.Slave)),
    ("ae_state", lambda r: (not r, not r)),
    ("img_kinds", lambda r: (sorrel.ImgOutKind.DepthIr, sorrel.ImgOutKind.DepthIr)),
    ("mode", lambda r: (2, 2)),
]


def test_writes_read_back(camera):
    for name, make in WRITES:
        value, expected = make(camera.get(name))
        camera.set(name, value)
        got = camera.get(name)
        assert (got.value if isinstance(got, RANGED) else got) == expected, name


def test_interference_suppression_record_round_trip(camera):
    supp = camera.get("int_supp")
    supp.mode = 2
    supp.auto2.value = supp.auto2.max
    camera.set("int_supp", supp)
    assert camera.get("int_supp") == supp


@pytest.mark.parametrize("name, value, result, message", [
    ("mode", 7, sorrel.Result.OutOfRange, "Invalid Motion Mode(7)"),           # no such mode
    ("light_times", 5000, sorrel.Result.OutOfRange, "light times is over"),  # above the mode's maximum
    ("ext_trg_type", 9, sorrel.Result.OutOfRange, "Invalid External Trigger Mode(9)"),
    ("play_pause", None, sorrel.Result.Unsupported, None),                   # a playback property
])
def test_a_refused_value_raises_the_librarys_result_and_message(camera, name, value, result, message):
    before = camera.get("light_times")
    with pytest.raises(sorrel.Error) as refused:
        camera.set(name, value)
    error = refused.value
    assert error.result == result and error.stage is None
    assert str(error).startswith(f"set {name}: {result.name} ({int(result)})")
    if message:  # the library's log line of the refusal, in the message too
        assert len(error.log) == 1 and error.log[0].startswith("[ERR][") and message in error.log[0]
        assert error.log[0] in str(error)
    assert camera.get("light_times") == before  # nothing changed


def test_settings_refused_while_streaming_and_wrong_values(camera):
    camera.start()
    with pytest.raises(sorrel.Error) as streaming:
        camera.set("mode", 2)
    assert streaming.value.result == sorrel.Result.InvalidState
    camera.set("light_times", 1000)  # allowed while streaming
    assert camera.get("light_times").value == 1000
    for name, value, error in [("dev_info", sorrel.DeviceInfo(), TypeError),  # read-only
                               ("play_pause", 1, TypeError),                   # takes no value
                               ("mode", 300, TypeError),                       # not a uint8
                               ("light_times", "bright", TypeError),
                               ("brightness", 1, KeyError)]:
        with pytest.raises(error):
            camera.set(name, value)
    with pytest.raises(TypeError):
        camera.get("play_fast")  # write-only
