// The recorder: file layout, opening rules, the disk-space rule and the
// description it writes.
#include "log_capture.h"
#include "rec_test_util.h"
#include "scripted_camera.h"
#include "test_pipeline.h"

#include "record/disk_space.h"
#include "record/rec_format.h"

#include <sorrel/camera.h>
#include <sorrel/record.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>

namespace qor {
namespace {

namespace fs = std::filesystem;
using test::FakeFreeSpace;
using test::TempDir;

// A frame is six plane records, each of 2*w*h sample bytes and a 2*w-byte info line. For 32 x 8
// that is 6 * (512 + 64) = 3456; for 640 x 2 it is 6 * (2560 + 1280) = 23040.
std::uint64_t frameBytes(std::uint16_t w, std::uint16_t h) {
    return 6 * (std::uint64_t{2} * w * h + 2 * w);
}

// "Rec_" + 8 digits + "_" + 6 digits.
bool isRecDirName(const std::string& name) {
    // The length 19 is 4 + 8 + 1 + 6, and index 12 is the separating underscore.
    if (name.size() != 19 || name.compare(0, 4, "Rec_") != 0 || name[12] != '_') {
        return false;
    }
    for (std::size_t i = 4; i < name.size(); ++i) {
        if (i != 12 && (name[i] < '0' || name[i] > '9')) {
            return false;
        }
    }
    return true;
}

std::size_t countEntries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(Recorder, RotatesFilesEveryPackingFramesAndEndsOnTheLastFrame) {
    TempDir tmp;
    FakeFreeSpace space;
    struct Case {
        std::uint32_t frames;
        std::uint16_t packing;
        std::vector<std::uint32_t> perFile;
    };
    // With 10 frames and packing 4, the files hold 4, 4 and 2 frames. A new file starts every
    // packing frames, and the last file holds the rest.
    for (const Case& c : {Case{10, 4, {4, 4, 2}}, Case{1, 4, {1}}, Case{12, 12, {12}}, Case{25, 10, {10, 10, 5}}}) {
        SCOPED_TRACE(c.frames);
        const fs::path rec = test::writeRecording(test::recInfo(tmp.path(), c.frames, c.packing), c.frames);
        ASSERT_FALSE(rec.empty());
        EXPECT_TRUE(isRecDirName(rec.filename().string())) << rec;
        // There is one more entry than image files, namely the description RecInfo.json.
        EXPECT_EQ(countEntries(rec), c.perFile.size() + 1);
        for (std::size_t k = 0; k < c.perFile.size(); ++k) {
            const fs::path file = rec / recfmt::imgFileName(static_cast<std::uint32_t>(k));
            EXPECT_EQ(fs::file_size(file), c.perFile[k] * frameBytes(32, 8)) << file;
        }
        fs::remove_all(rec);  // the next case may start within the same second
    }
}

TEST(Recorder, WritesPlaneRecordsWithTheirInfoLines) {
    TempDir tmp;
    FakeFreeSpace space;
    auto param = test::recInfo(tmp.path(), 2, 10, 640, 2);
    const fs::path rec = test::writeRecording(param, 2);
    ASSERT_FALSE(rec.empty());
    const std::string bytes = test::readFile(rec / "RecImage_00000000.raw");
    // The expected size is 2 frames * 6 planes * (2560 + 1280) = 46080 bytes.
    ASSERT_EQ(bytes.size(), 2 * 6 * (2 * 640 * 2 + 1280u));

    Frame expected;
    test::fillFrame(expected, param.formats, 1);
    // Frame 1, slot 2 (RAW G1): samples, then a 1280-byte info line.
    const std::size_t plane = 2 * 640 * 2 + 1280;
    // Frame 1 starts after one whole frame of six plane records, and slot 2 after two more plane
    // records: 6 * 3840 + 2 * 3840 = 30720.
    const std::size_t start = 6 * plane + 2 * plane;
    EXPECT_EQ(std::memcmp(bytes.data() + start, expected.img[RawG1].data.data(), 2 * 640 * 2), 0);
    const auto* line = reinterpret_cast<const std::uint8_t*>(bytes.data() + start + 2 * 640 * 2);
    FrameInfo info;
    recfmt::decodeFrameInfo(line, info);
    EXPECT_EQ(info, expected.img[RawG1].info);
    for (std::size_t i = 29; i < 1280; ++i) {
        ASSERT_EQ(line[i], 0) << i;
    }
}

// The field widths are 4 + 8 + 8 + 2 + 2 + 4 + 1 = 29 bytes, little-endian with no padding. The
// negative times are sign-extended to 64 bits, so -5 becomes FB followed by seven FF bytes.
TEST(Recorder, FrameInfoLayoutIsPackedLittleEndian) {
    FrameInfo info;
    info.number = 0x04030201;
    info.time.tv_sec = -2;
    info.time.tv_nsec = -5;
    info.frm_err = 0x0B0A;
    info.temperature = 0x0D0C;
    info.light_cnt = 0x11100F0E;
    info.conv_stat = 0x12;
    std::uint8_t b[29] = {};
    recfmt::encodeFrameInfo(info, b);
    const std::uint8_t expected[29] = {1, 2, 3, 4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12};
    EXPECT_EQ(std::memcmp(b, expected, 29), 0);
    // The reader keeps the low 32 bits of the 64-bit nanoseconds.
    b[16] = 0x12;
    FrameInfo back;
    recfmt::decodeFrameInfo(b, back);
    EXPECT_EQ(back, info);
}

TEST(Recorder, DescriptionHasEveryMemberInOrderAsText) {
    TempDir tmp;
    FakeFreeSpace space;
    const fs::path rec = test::writeRecording(test::recInfo(tmp.path(), 1, 1), 1);
    ASSERT_FALSE(rec.empty());
    const std::string json = test::readFile(rec / "RecInfo.json");
    const char* keys[] = {"\"Version\"", "\"major\": \"2\"", "\"minor\": \"2\"", "\"revision\": \"0\"", "\"Record\"",
                          "\"rec_frames\": \"1\"", "\"packing_frames\": \"1\"", "\"Device\"", "\"hw_kind\": \"4660\"",
                          "\"serial_no\"", "\"map_ver\"", "\"adjust_no\"", "\"firm_ver\"", "\"ld_wave\"",
                          "\"ld_enable\"", "\"correct_calib\"", "\"Smooth\"", "\"cam_med_filt\": \"1\"",
                          "\"cam_bil_filt\": \"0\"", "\"cam_fly_p_filt\": \"0\"", "\"Lens\"", "\"sens_w\"",
                          "\"sens_h\"", "\"focal_len\": \"524288000\"", "\"thin_w\"", "\"thin_h\"", "\"crop_x\"",
                          "\"crop_y\"", "\"dist\"", "\"9223372036854775808\"", "\"cam_dist\": \"0\"",
                          "\"lens_calib\"", "\"Fov\"", "\"horz\": \"6000\"", "\"vert\"", "\"Mode\"", "\"id\": \"3\"",
                          "\"description\": \"test \\\"mode\\\"\"", "\"Images\"", "\"kind\": \"Depth\"", "\"width\"",
                          "\"height\"", "\"active_w\"", "\"active_h\"", "\"active_start\"", "\"bpp\": \"2\"",
                          "\"kind\": \"IR\"", "\"kind\": \"RAW G1\"", "\"kind\": \"RAW G4\"", "\"range\"",
                          "\"min\": \"150\"", "\"max\": \"5000\"", "\"fps\": \"3000\"", "\"range_calib\": \"4\""};
    std::size_t pos = 0;
    // Each search starts at the previous match, so a key that is present but placed before its
    // predecessor fails.
    for (const char* key : keys) {
        const std::size_t at = json.find(key, pos);
        ASSERT_NE(at, std::string::npos) << key << " missing or out of order in\n" << json;
        pos = at;
    }
    EXPECT_NE(json.find("\n    "), std::string::npos) << "pretty-printed";
}

TEST(Recorder, RefusesBadOpenings) {
    TempDir tmp;
    FakeFreeSpace space;
    const fs::path file = tmp.path() / "plain";
    { std::ofstream(file) << "x"; }
    struct Case {
        const char* name;
        Record::RecInfoParam param;
        Result result;
        const char* message;
    };
    // A width of 14 is one below the smallest width the recorder accepts.
    auto narrow = test::recInfo(tmp.path(), 1, 1, 14, 4);
    auto wideBpp = test::recInfo(tmp.path(), 1, 1);
    wideBpp.formats[Ir].bpp = 4;
    // The size is kept consistent with 4 bytes per sample, so only the bpp causes the refusal,
    // reported for Image[1], the Ir slot.
    wideBpp.formats[Ir].size = 4 * wideBpp.formats[Ir].pixels;
    auto noPlane = test::recInfo(tmp.path(), 1, 1);
    // Every slot has size 0, so no plane is left to record.
    noPlane.formats = ImageFormats{};
    const Case cases[] = {
        {"missing target", test::recInfo(tmp.path() / "nope", 1, 1), NotAvailable, "nope is not exists\n"},
        {"target is a file", test::recInfo(file, 1, 1), NotAvailable, "plain is not directory\n"},
        {"no frames", test::recInfo(tmp.path(), 0, 1), InvalidArgument, "save_frames must be greater than 0\n"},
        {"no packing", test::recInfo(tmp.path(), 1, 0), InvalidArgument, "packing_frames must be greater than 0\n"},
        {"plane narrower than 15", narrow, InvalidArgument, "width 14 is below 15"},
        {"32-bit plane", wideBpp, InvalidArgument, "Image[1] format is not 16-bit"},
        {"no plane", noPlane, InvalidArgument, "No image plane to record\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record::Record rec;
        test::LogCapture log;
        EXPECT_EQ(rec.openRec(c.param), c.result);
        EXPECT_NE(log.text().find(c.message), std::string::npos);
    }
    // None of the refused openings may leave a recording directory behind, only the plain file.
    EXPECT_EQ(countEntries(tmp.path()), 1u) << "no recording directory was created";
}

// Starting from a live camera: the description comes from its properties.
TEST(Recorder, OpensFromACamera) {
    TempDir tmp;
    FakeFreeSpace space;
    test::CameraScript script;
    script.formats = test::sixPlaneFormats(32, 8);
    script.modes = {test::defaultMode(1, 3000), test::defaultMode(2, 1500)};
    script.mode = 2;
    auto camera = test::makeCamera(std::make_unique<test::ScriptedCamera>(script));
    ASSERT_EQ(camera->openDevice(0), Success);
    Record::ConfigParam param{tmp.path(), 3, 2, camera.get(), true, false, true, false};
    Record::Record rec;
    ASSERT_EQ(rec.openRec(param), Success);
    rec.closeRec();
    const std::string json = test::readFile(rec.recordDirectory() / "RecInfo.json");
    // The value 1500 belongs to mode 2, which is current although it is not first in the list.
    EXPECT_NE(json.find("\"fps\": \"1500\""), std::string::npos) << "the current mode";
    EXPECT_NE(json.find("\"cam_dist\": \"1\""), std::string::npos) << "the recorder's flag";
    EXPECT_NE(json.find("\"cam_bil_filt\": \"1\""), std::string::npos);
    EXPECT_NE(json.find("\"horz\": \"9000\""), std::string::npos);
    fs::remove_all(rec.recordDirectory());

    {
        // The same Record is reused after closeRec, and a null camera is refused before anything
        // is created.
        param.camera = nullptr;
        test::LogCapture log;
        EXPECT_EQ(rec.openRec(param), InvalidArgument);
        EXPECT_NE(log.text().find("Camera object is nullptr\n"), std::string::npos);
    }
    // A current mode missing from the list: refused after the directory
    // was made, which stays behind empty.
    script.mode = 9;
    auto odd = test::makeCamera(std::make_unique<test::ScriptedCamera>(script));
    ASSERT_EQ(odd->openDevice(0), Success);
    param.camera = odd.get();
    test::LogCapture log;
    EXPECT_EQ(rec.openRec(param), Failed);
    EXPECT_NE(log.text().find("Invalid mode id : 9\n"), std::string::npos);
    // recordDirectory now names the new, empty directory of the refused opening.
    EXPECT_EQ(countEntries(rec.recordDirectory()), 0u);
}

TEST(Recorder, StateRules) {
    TempDir tmp;
    FakeFreeSpace space;
    Record::Record rec;
    Frame frame;
    test::fillFrame(frame, test::sixPlaneFormats(32, 8), 0);
    {
        test::LogCapture log;
        EXPECT_EQ(rec.recFrame(frame), InvalidState);
        EXPECT_NE(log.text().find("Not opened Record\n"), std::string::npos);
    }
    // The recording takes 3 frames at 2 per file, so frame 2 goes into file 1.
    ASSERT_EQ(rec.openRec(test::recInfo(tmp.path(), 3, 2)), Success);
    {
        test::LogCapture log;
        EXPECT_EQ(rec.openRec(test::recInfo(tmp.path(), 3, 2)), InvalidState);
        EXPECT_NE(log.text().find("Already opened Record\n"), std::string::npos);
    }
    // The first recording goes on.
    EXPECT_EQ(rec.recFrame(frame), Success);
    EXPECT_EQ(rec.recFrame(frame), Success);
    // The third frame completes the recording. The call after it writes nothing and answers
    // EndOfData again.
    EXPECT_EQ(rec.recFrame(frame), EndOfData);
    EXPECT_EQ(rec.recFrame(frame), EndOfData) << "a complete recording takes no more frames";
    EXPECT_EQ(fs::file_size(rec.recordDirectory() / "RecImage_00000001.raw"), frameBytes(32, 8));
    EXPECT_FALSE(fs::exists(rec.recordDirectory() / "RecImage_00000002.raw"));
    EXPECT_EQ(rec.closeRec(), Success);
    // Closing an already closed recorder also returns Success.
    EXPECT_EQ(rec.closeRec(), Success);
}

TEST(Recorder, ShortPlaneFailsAfterTheEarlierPlanesOfTheFrame) {
    TempDir tmp;
    FakeFreeSpace space;
    Record::Record rec;
    const auto param = test::recInfo(tmp.path(), 5, 5);
    ASSERT_EQ(rec.openRec(param), Success);
    Frame frame;
    test::fillFrame(frame, param.formats, 0);
    // The RawG1 plane, slot 2, is one sample short. Planes are written in slot order, so Depth and
    // IR are already on disk when it is refused.
    frame.img[RawG1].data.resize(param.formats[RawG1].pixels - 1);
    {
        test::LogCapture log;
        EXPECT_EQ(rec.recFrame(frame), Empty);
        EXPECT_NE(log.text().find("Image[2] buffer is empty\n"), std::string::npos);
    }
    rec.closeRec();
    // Depth and IR of that frame reached the file: a partial frame record.
    EXPECT_EQ(fs::file_size(rec.recordDirectory() / "RecImage_00000000.raw"), 2 * frameBytes(32, 8) / 6);
}

// The free-space rule: at least 1,000,000,000 bytes must stay free.
TEST(Recorder, DiskSpaceThresholds) {
    TempDir tmp;
    // The recording itself needs 7 * 3456 = 24192 bytes. The cases sit one byte below the reserve,
    // exactly at it, and below the recording's own size.
    const std::uint64_t need = 7 * frameBytes(32, 8);
    struct Case {
        std::uint64_t available;
        Result result;
        const char* message;
    };
    const Case cases[] = {
        {need + 999999999, Full, "disk space is under limit size"},
        {need + 1000000000, Success, ""},
        {need - 1, Full, "insufficient disk space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        // Each case installs its own value; the previous case's FakeFreeSpace is already
        // destroyed.
        FakeFreeSpace space(c.available);
        Record::Record rec;
        test::LogCapture log;
        EXPECT_EQ(rec.openRec(test::recInfo(tmp.path(), 7, 3)), c.result);
        const std::string text = log.text();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        if (c.result == Success) {
            rec.closeRec();
            // The successful case's directory is removed so the final count shows that the refused
            // cases created nothing.
            fs::remove_all(rec.recordDirectory());
        }
    }
    EXPECT_EQ(countEntries(tmp.path()), 0u);
}

TEST(Recorder, SpaceQueryFailureIsAFailureResult) {
    TempDir tmp;
    // Any query failure surfaces as Failed from openRec.
    setSpaceQuery([](const fs::path&, std::uint64_t&) { return Failed; });
    Record::Record rec;
    test::LogCapture log;
    EXPECT_EQ(rec.openRec(test::recInfo(tmp.path(), 1, 1)), Failed);
    // Installing nullptr returns to the real query. The tmp directory then reports some free
    // space, and a missing path fails.
    setSpaceQuery(nullptr);
    std::uint64_t real = 0;
    EXPECT_EQ(querySpace(tmp.path(), real), Success);
    EXPECT_GT(real, 0u);
    EXPECT_EQ(querySpace(tmp.path() / "missing", real), Failed);
}

// Two recordings under one target within one second collide on the name.
TEST(Recorder, SameSecondCollision) {
    TempDir tmp;
    FakeFreeSpace space;
    // Up to five attempts are made. The two names collide only when both opens fall in the same
    // clock second, and the test is skipped if that never happens.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        Record::Record first;
        Record::Record second;
        ASSERT_EQ(first.openRec(test::recInfo(tmp.path(), 1, 1)), Success);
        test::LogCapture log;
        const Result r = second.openRec(test::recInfo(tmp.path(), 1, 1));
        const std::string text = log.text();
        first.closeRec();
        // The second is checked after both opens. If it changed, the directory names may differ,
        // so both are removed and the attempt is repeated.
        if (std::time(nullptr) != before) {
            fs::remove_all(first.recordDirectory());
            fs::remove_all(second.recordDirectory());
            continue;  // the second crossed into the next second; try again
        }
        EXPECT_EQ(r, InvalidArgument);
        EXPECT_NE(text.find("is already exists\n"), std::string::npos);
        return;
    }
    GTEST_SKIP() << "could not open two recordings within one second";
}

}  // namespace
}  // namespace qor
