// Frame decoding: depth conversion, low-signal cut, header and sequence
// check, RAW copy, format validation, and whole frames against the
// emulator's ground truth.
#include "camera/emulated/emu_cap.h"
#include "camera/emulated/emulator.h"
#include "camera/usb/cap_base.h"
#include "log_capture.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

// Exposes the decoding steps; the stream hooks do nothing.
class DecodeCap final : public CapBase {
public:
    using CapBase::copyRaw;
    using CapBase::cropActvDepth;
    using CapBase::cropActvImage;
    using CapBase::cutLowSignal;
    using CapBase::generateOutData;
    using CapBase::readHeader;

    Result openDevice(unsigned short) override { return Success; }

protected:
    // Every stream hook succeeds without effect, no frame is ever waiting and takeFrame reports
    // NotAvailable, so only the decoding steps exposed above do real work.
    Result openStream(unsigned, unsigned, std::uint16_t) override { return Success; }
    Result closeStream() override { return Success; }
    Result runStream() override { return Success; }
    Result haltStream() override { return Success; }
    unsigned framesWaiting() override { return 0; }
    Result takeFrame(std::uint16_t*) override { return NotAvailable; }
};

// Builds a w by h format whose active area starts at column ax, row ay. In a plane 6 wide, the two
// header items put the frame number in samples 1 to 3, where writeNumber writes it, and the
// temperature from sample 6, where HeaderValuesAndSequence writes it.
RcvImgFmt plane(std::uint16_t w, std::uint16_t h, std::uint16_t ax, std::uint16_t ay, std::uint16_t aw,
                std::uint16_t ah) {
    RcvImgFmt f;
    f.width = w;
    f.height = h;
    // Multiplying by 1u first makes the product unsigned, so even a 65535 by 65535 plane does not
    // overflow int.
    f.pixels = 1u * w * h;
    f.active_start[0] = ax;
    f.active_start[1] = ay;
    f.active_w = aw;
    f.active_h = ah;
    f.items[kHeaderFrameNo] = {1, 0, 3};
    f.items[kHeaderTemperature] = {0, 1, 1};
    return f;
}

// Spreads n over three header samples as bits 0 to 11, bits 12 to 23 and bits 24 to 31, leaving
// sample 0 alone: 0xAB012345 gives 0x345, 0x012 and 0xAB.
void writeNumber(std::uint16_t* p, std::uint32_t n) {
    p[1] = static_cast<std::uint16_t>(n & 0xFFF);
    p[2] = static_cast<std::uint16_t>((n >> 12) & 0xFFF);
    p[3] = static_cast<std::uint16_t>(n >> 24);
}

// The table expects raw at or below the lower limit to give 0, raw at or above the upper limit to
// give 0xFFFF, and otherwise raw times scale divided by 16, truncated and capped at 0xFFFF: 500 x
// 32 / 16 = 1000, 17 x 1 / 16 = 1, and 4111 x 255 = 1048305 gives 65519.
TEST(CapDecode, DepthScaleAndLimits) {
    struct Case {
        std::uint16_t raw;
        std::uint8_t scale;
        std::uint16_t lower, upper;
        std::uint16_t mm;
    };
    const Case cases[] = {
        {500, 32, 10, 4000, 1000},     {4000, 32, 10, 4000, 0xFFFF},  {10, 32, 10, 4000, 0},
        {11, 32, 10, 4000, 22},        {4200, 255, 10, 5000, 0xFFFF},  // 4200 x 255 >= 0xFFFF0
        {4111, 255, 10, 5000, 65519},  {3999, 16, 10, 4000, 3999},     {0, 16, 0, 4000, 0},
        {17, 1, 10, 4000, 1},
    };
    for (const Case& c : cases) {
        DecodeCap cap;
        MotionInfo m;
        m.depth_scale = c.scale;
        m.invalid_lower = c.lower;
        m.invalid_upper = c.upper;
        cap.setMotionInfo(m);
        // A 3 by 3 plane whose only active sample is row 2, column 1, index 7; out starts at
        // 0x1234 so that a missing write shows.
        const RcvImgFmt f = plane(3, 3, 1, 2, 1, 1);
        std::uint16_t in[9] = {};
        in[2 * 3 + 1] = c.raw;
        std::uint16_t out = 0x1234;
        cap.cropActvDepth(in, f, &out);
        EXPECT_EQ(out, c.mm) << c.raw << " x " << int(c.scale);
    }
}

// An active area 3 wide and 2 high at column 1, row 2 of a plane 5 wide: rows 2 and 3 start at 10
// and 15, so the samples taken are 11 to 13 and 16 to 18.
TEST(CapDecode, CropTakesTheActiveAreaRowByRow) {
    DecodeCap cap;
    const RcvImgFmt f = plane(5, 4, 1, 2, 3, 2);
    std::uint16_t in[20];
    for (int i = 0; i < 20; ++i) in[i] = static_cast<std::uint16_t>(i);
    std::uint16_t out[6] = {};
    cap.cropActvImage(in, f, out);
    EXPECT_EQ(std::vector<std::uint16_t>(out, out + 6), (std::vector<std::uint16_t>{11, 12, 13, 16, 17, 18}));
}

// With ir_low_lv 8 the table expects depth to become 0xFFFF where IR is below 8, except that a
// depth of 0 stays 0; IR of exactly 8 keeps its depth. Both planes use the same 5 by 1 active row,
// so the five samples pair one to one.
TEST(CapDecode, LowSignalCut) {
    struct Case {
        std::uint16_t ir, depth, expect;
    };
    const Case cases[] = {{5, 1000, 0xFFFF}, {5, 0, 0}, {8, 1000, 1000}, {7, 0xFFFF, 0xFFFF}, {100, 1, 1}};
    DecodeCap cap;
    MotionInfo m;
    m.ir_low_lv = 8;
    cap.setMotionInfo(m);
    RcvImgFmts fmts{};
    fmts[Depth] = plane(5, 3, 0, 2, 5, 1);
    fmts[Ir] = fmts[Depth];
    ASSERT_EQ(cap.setRcvImgFmt(DepthIr, fmts), Success);
    std::uint16_t ir[5], depth[5];
    for (int i = 0; i < 5; ++i) {
        ir[i] = cases[i].ir;
        depth[i] = cases[i].depth;
    }
    cap.cutLowSignal(ir, depth);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(depth[i], cases[i].expect) << i;

    // Different active areas: nothing is cut.
    fmts[Ir] = plane(5, 4, 0, 2, 5, 2);
    ASSERT_EQ(cap.setRcvImgFmt(DepthIr, fmts), Success);
    // IR now has 10 active samples against depth's 5, and ir[0] is still 5, so a cut would have
    // turned this into 0xFFFF.
    depth[0] = 1000;
    cap.cutLowSignal(ir, depth);
    EXPECT_EQ(depth[0], 1000);
}

TEST(CapDecode, HeaderValuesAndSequence) {
    DecodeCap cap;
    MotionInfo m;
    m.frame_step = 2;
    cap.setMotionInfo(m);
    cap.setLightTimes(777);
    const RcvImgFmt f = plane(6, 3, 0, 2, 6, 1);
    std::uint16_t p[18] = {};
    // Noise in the unused high bits must be masked off.
    p[1] = 0xF000 | 0x345;
    p[2] = 0xA000 | 0x012;
    p[3] = 0x00AB;
    p[6] = 0x12;    // temperature high byte
    p[7] = 0x5634;  // low byte 0x34, noise above
    FrameInfo info;
    // The number is rebuilt as 0x345 | 0x012 << 12 | 0xAB << 24 = 0xAB012345, and the temperature
    // as the low byte of sample 6 shifted up by 8 plus the low byte of sample 7; light_cnt comes
    // from setLightTimes, not from the plane.
    cap.readHeader(p, f, Depth, true, info);
    EXPECT_EQ(info.number, 0xAB012345u);
    EXPECT_EQ(info.temperature, 0x1234);
    EXPECT_EQ(info.light_cnt, 777u);
    EXPECT_EQ(info.conv_stat, kConvStatCapture);
    EXPECT_EQ(info.frm_err, 0);  // first frame after construction
    // The same samples read as IR with the flag false: conv_stat follows the boolean argument and
    // becomes 0.
    cap.readHeader(p, f, Ir, false, info);
    EXPECT_EQ(info.conv_stat, 0);
}

// Each case uses a fresh DecodeCap, so its first frame is never flagged. The table expects a gap
// of frame_step to pass and larger gaps, repeats and steps back to be flagged, with numbers
// wrapping past 0xFFFFFFFF: at step 2, 0xFFFFFFFE then 0 passes, while 0xFFFFFFFD then 1 is four
// apart and is flagged.
TEST(CapDecode, SequenceCheckWithStepsAndWrap) {
    struct Case {
        std::uint8_t step;
        std::vector<std::uint32_t> numbers;
        std::vector<std::uint16_t> errors;  // expected frm_err per frame
    };
    const Case cases[] = {
        {2, {10, 12, 15}, {0, 0, 1}},
        {1, {0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1}, {0, 0, 0, 0}},
        {1, {5, 5}, {0, 1}},        // a repeated number is out of sequence
        {1, {9, 7}, {0, 1}},        // so is a step back
        {2, {0xFFFFFFFFu, 0}, {0, 0}},
        {2, {0xFFFFFFFEu, 0}, {0, 0}},  // the wrap keeps the step
        {2, {0xFFFFFFFDu, 0xFFFFFFFFu, 1}, {0, 0, 0}},
        {2, {0xFFFFFFFDu, 1}, {0, 1}},  // one frame lost across the wrap
    };
    for (const Case& c : cases) {
        DecodeCap cap;
        MotionInfo m;
        m.frame_step = c.step;
        m.depth_scale = 16;
        cap.setMotionInfo(m);
        RcvImgFmts fmts{};
        // A 6 by 3 plane with one active row: 18 samples go in, 6 depth samples come out, and the
        // row above carries the number.
        fmts[Depth] = plane(6, 3, 0, 2, 6, 1);
        ASSERT_EQ(cap.setRcvImgFmt(DepthOnly, fmts), Success);
        Frame frame;
        frame.img[Depth].data.resize(6);
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            std::uint16_t img[18] = {};
            writeNumber(img, c.numbers[i]);
            // cap keeps the previous number between calls, which is what each frame's frm_err is
            // checked against.
            cap.generateOutData(img, timespec{1, 2}, frame);
            EXPECT_EQ(frame.img[Depth].info.number, c.numbers[i]);
            EXPECT_EQ(frame.img[Depth].info.frm_err, c.errors[i]) << "frame " << i << " of step " << int(c.step);
        }
    }
}

TEST(CapDecode, RawPlanesAreCopiedWholeWithTheirHeaders) {
    DecodeCap cap;
    MotionInfo m;
    m.raw_count = 3;
    m.cam_med_filt = true;
    cap.setMotionInfo(m);
    RcvImgFmts fmts{};
    for (int s = RawG1; s <= RawG3; ++s) fmts[s] = plane(4, 3, 0, 2, 4, 1);
    ASSERT_EQ(cap.setRcvImgFmt(RawOnly, fmts), Success);
    // Three RAW planes of 4 by 3 lie back to back in these 36 samples, each given number 40 in its
    // header; each output plane must equal its 12 input samples, header included, and carry the
    // capture time.
    std::vector<std::uint16_t> img(36);
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint16_t>(100 + i);
    for (int k = 0; k < 3; ++k) writeNumber(img.data() + 12 * k, 40);
    Frame frame;
    for (int s = RawG1; s <= RawG3; ++s) frame.img[s].data.resize(12);
    cap.generateOutData(img.data(), timespec{5, 6}, frame);
    for (int k = 0; k < 3; ++k) {
        const ImageData& d = frame.img[RawG1 + k];
        EXPECT_EQ(d.data, std::vector<std::uint16_t>(img.begin() + 12 * k, img.begin() + 12 * (k + 1)));
        EXPECT_EQ(d.info.number, 40u);
        EXPECT_EQ(d.info.time, (TimeStamp{5, 6}));
        EXPECT_EQ(d.info.conv_stat, 0);  // RAW planes are never camera-filtered
    }
    // With raw_count 3, RawG4, which was never sized, must stay empty.
    EXPECT_TRUE(frame.img[RawG4].data.empty());
}

TEST(CapDecode, FormatsAreCheckedBeforeUse) {
    DecodeCap cap;
    MotionInfo m;
    m.raw_count = 4;
    cap.setMotionInfo(m);
    RcvImgFmts good{};
    good[Depth] = plane(8, 4, 0, 2, 8, 2);
    good[Ir] = good[Depth];
    {
        test::LogCapture log;
        // An unknown kind is refused as InvalidArgument and logged with its number.
        EXPECT_EQ(cap.setRcvImgFmt(static_cast<ImgOutKind>(7), good), InvalidArgument);
        EXPECT_NE(log.text().find("Invalid image kind(7)\n"), std::string::npos);
    }
    struct Bad {
        const char* what;
        RcvImgFmt fmt;
    };
    // Each Bad entry swaps one faulty format into the Ir slot of a good 8 by 4 set: an active area
    // from column 2 that runs 8 wide, active rows 3 and 4 of a 4-row plane, a header item moved to
    // column 6 or 7, an all-zero format, or an active area with no columns or no rows.
    RcvImgFmt activeOut = plane(8, 4, 2, 2, 8, 2);
    RcvImgFmt rowsOut = plane(8, 4, 0, 3, 8, 2);
    RcvImgFmt numberOut = plane(8, 4, 0, 2, 8, 2);
    numberOut.items[kHeaderFrameNo].column = 6;
    RcvImgFmt tempOut = plane(8, 4, 0, 2, 8, 2);
    tempOut.items[kHeaderTemperature].column = 7;
    RcvImgFmt empty{};
    RcvImgFmt noColumns = plane(8, 4, 0, 2, 0, 2);  // rows without samples
    RcvImgFmt noRows = plane(8, 4, 0, 2, 8, 0);
    const Bad bad[] = {{"active area", activeOut},  {"active rows", rowsOut}, {"frame number", numberOut},
                       {"temperature", tempOut},    {"empty", empty},         {"no active columns", noColumns},
                       {"no active rows", noRows}};
    for (const Bad& b : bad) {
        RcvImgFmts f = good;
        f[Ir] = b.fmt;
        test::LogCapture log;
        EXPECT_EQ(cap.setRcvImgFmt(DepthIr, f), InvalidArgument) << b.what;
    }
    // The good set still succeeds after every refusal, so a refused set leaves cap usable.
    EXPECT_EQ(cap.setRcvImgFmt(DepthIr, good), Success);
}

// Whatever the formats say, no plane of the frame is written past its end:
// a frame with a plane smaller than its format asks for is refused whole,
// before anything is written.
TEST(CapDecode, PlanesSmallerThanTheirFormatsAreRefused) {
    DecodeCap cap;
    MotionInfo m;
    m.raw_count = 3;
    m.depth_scale = 16;
    cap.setMotionInfo(m);
    RcvImgFmts fmts{};
    fmts[Depth] = plane(6, 4, 0, 2, 6, 2);  // 12 image samples
    fmts[Ir] = plane(6, 4, 1, 2, 4, 2);     // 8
    for (int s = RawG1; s <= RawG3; ++s) fmts[s] = plane(6, 3, 0, 2, 6, 1);  // 18, copied whole
    // The output size each slot takes: Depth's 6 by 2 active area is 12, Ir's 4 by 2 is 8, each
    // RAW plane is copied whole at 6 by 3 = 18, and RawG4, unused with raw_count 3, is 0.
    const std::size_t need[kImageKinds] = {12, 8, 18, 18, 18, 0};
    // 102 input samples: 24 each for the 6 by 4 depth and IR planes and 18 each for three RAW
    // planes, all set to 7.
    const std::vector<std::uint16_t> image(6 * 17, 7);  // depth, IR and three RAW planes
    struct Case {
        ImgOutKind kind;
        int slot;
    };
    const Case cases[] = {{DepthOnly, Depth}, {IrOnly, Ir},         {DepthIr, Depth}, {DepthIr, Ir},
                          {DepthIrRaw, Ir},   {DepthIrRaw, RawG3}, {RawOnly, RawG1}};
    for (const Case& c : cases) {
        ASSERT_EQ(cap.setRcvImgFmt(c.kind, fmts), Success);
        // The tested slot is tried empty and one sample short, while every other slot is exactly
        // its need.
        for (const std::size_t size : {std::size_t{0}, need[c.slot] - 1}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " slot " << c.slot << " size " << size);
            Frame frame;
            for (std::size_t s = 0; s < kImageKinds; ++s) {
                // Exactly as large as asked, so that a write past the end is seen.
                frame.img[s].data = std::vector<std::uint16_t>(s == std::size_t(c.slot) ? size : need[s], 0xABCD);
            }
            test::LogCapture log;
            // Empty is the refusal result; every buffer must still hold 0xABCD and every number 0,
            // even for a plane that comes before the short one in the input, such as Depth before
            // Ir.
            EXPECT_EQ(cap.generateOutData(image.data(), timespec{1, 2}, frame), Empty);
            EXPECT_NE(log.text().find("buffer is too small"), std::string::npos);
            for (std::size_t s = 0; s < kImageKinds; ++s) {
                EXPECT_TRUE(std::all_of(frame.img[s].data.begin(), frame.img[s].data.end(),
                                        [](std::uint16_t v) { return v == 0xABCD; }))
                    << s;
                EXPECT_EQ(frame.img[s].info.number, 0u) << s;
            }
        }
    }
}

// Whole frames of every kind against the emulator's ground truth.
void expectEveryKindMatchesGroundTruth(const emu::FirmwareConfig& config) {
    // Each kind 0 to 4 gets a new emulator, so numbering and stream state start afresh; with the
    // manual clock, frames are produced by pushFrames below.
    for (const std::uint8_t kind : {0, 1, 2, 3, 4}) {
        auto emu = std::make_shared<emu::Emulator>(config);
        emu->setClock(emu::Emulator::Clock::Manual);
        emu->setFirstFrameNumber(0x00FFFFF0);  // crosses into the top 8 bits
        emu->setTemperature(0x2A7F);
        emu::FirmwareConfig st = emu->firmware().state();
        const emu::EmulatedMode mode = emu->firmware().currentMode();
        emu::EmuCap cap(emu);
        // Configure as the device would.
        MotionInfo m;
        m.depth_scale = mode.depth_scale;
        m.invalid_upper = st.identity.depth_invalid_upper;
        m.invalid_lower = st.identity.depth_invalid_lower;
        m.ir_low_lv = mode.ir_low_lv;
        m.frame_step = mode.frame_step;
        m.raw_count = mode.raw_count;
        m.fps = mode.fps;
        cap.setMotionInfo(m);
        cap.setLightTimes(321);
        // The frame number and temperature columns come from the emulator's item_columns, so the
        // decoder reads the header where the emulator writes it.
        const auto lay = [](const emu::PlaneLayout& l) {
            RcvImgFmt f = plane(l.width, l.height, l.active_x, l.active_y, l.active_w, l.active_h);
            f.items[kHeaderFrameNo].column = l.item_columns[1];
            f.items[kHeaderTemperature].column = l.item_columns[3];
            return f;
        };
        RcvImgFmts fmts{};
        fmts[Depth] = lay(mode.depth);
        fmts[Ir] = lay(mode.ir);
        for (int s = RawG1; s <= RawG4; ++s) fmts[s] = lay(mode.raw);
        // The firmware streams its current kind.
        emu->firmware().setProcMode(1);
        ASSERT_EQ(cap.openDevice(0), Success);
        // 0x5B with the kind in byte 2 is the request setImgOutKind sends, written straight to the
        // firmware so its stream matches the kind given to setRcvImgFmt below.
        std::uint8_t req[8] = {0x5B, 0, kind};
        ASSERT_EQ(emu->firmware().setCur(1, req, 8), emu::XferStatus::Ok);
        ASSERT_EQ(cap.setRcvImgFmt(static_cast<ImgOutKind>(kind), fmts), Success) << int(kind);
        std::recursive_mutex devMutex;
        ASSERT_EQ(cap.startCapture(), Success);
        Frame frame;
        for (int s = 0; s < 6; ++s) {
            const RcvImgFmt& f = fmts[s];
            // Depth and IR come out cropped to the active area, while RAW planes are copied whole
            // and need all f.pixels samples.
            frame.img[s].data.assign(s < 2 ? 1u * f.active_w * f.active_h : f.pixels, 0);
        }
        // Three frames are pushed because the first is dropped; the two read carry the first
        // number plus one and plus two frame steps.
        emu->pushFrames(3);
        for (int i = 0; i < 2; ++i) {  // the first frame after the start is dropped
            ASSERT_EQ(cap.capture(frame, devMutex, true), Success);
            const std::uint32_t number = 0x00FFFFF0u + (i + 1) * mode.frame_step;
            const emu::GroundTruth truth = emu->truth(number);
            for (int s = 0; s < 6; ++s) {
                // Planes the kind does not send have no ground truth and are skipped.
                if (truth.planes[s].empty()) continue;
                EXPECT_EQ(frame.img[s].data, truth.planes[s]) << "kind " << int(kind) << " plane " << s;
                EXPECT_EQ(frame.img[s].info.number, number);
                EXPECT_EQ(frame.img[s].info.temperature, 0x2A7F);
                EXPECT_EQ(frame.img[s].info.light_cnt, 321u);
                EXPECT_EQ(frame.img[s].info.frm_err, 0);
            }
        }
        ASSERT_EQ(cap.stopCapture(), Success);
        ASSERT_EQ(cap.closeDevice(), Success);
    }
}

TEST(CapDecode, EveryKindMatchesGroundTruth) { expectEveryKindMatchesGroundTruth(emu::defaultConfig()); }

// An upright IR image differs from the depth image in shape but not in
// sample count: the low-signal cut still pairs them sample by sample.
TEST(CapDecode, DepthAndIrOfOtherShapesAreCutSampleBySample) {
    expectEveryKindMatchesGroundTruth(emu::uprightIrConfig());
}

}  // namespace
}  // namespace qor
