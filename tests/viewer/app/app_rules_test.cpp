// The viewer's pure rules: layout geometry, notice geometry, rate and
// play-time texts, the output-kind table, status texts, the information
// rows, the command line and when the main loop may sleep. (The locks of
// the controls: permissions_test.)
#include "app/command_line.h"
#include "app/device_info.h"
#include "app/idle_pacing.h"
#include "app/layout.h"
#include "app/notice.h"
#include "app/play_info.h"
#include "app/status.h"
#include "app/view_kinds.h"

#include <gtest/gtest.h>

namespace qor::viewer {
namespace {

// The default window is 1612 x 600: the 300-wide panel plus two 656-wide image windows (300 + 656
// + 656 = 1612), with 516 for the images and 84 for the bottom row (516 + 84 = 600).
TEST(Layout, DefaultSizePlacesEveryFixedWindow) {
    const Layout l = computeLayout(SizeMode::Default, false);
    EXPECT_EQ(l.mainWidth, 1612);
    EXPECT_EQ(l.mainHeight, 600);
    EXPECT_EQ(l.control, (Rect{{0, 0}, {300, 600}}));
    EXPECT_EQ(l.image[0], (Rect{{300, 0}, {656, 516}}));
    EXPECT_EQ(l.image[1], (Rect{{956, 0}, {656, 516}}));
    // 1312 / 3 = 437; "Other" takes the remaining 438.
    EXPECT_EQ(l.status, (Rect{{300, 516}, {437, 84}}));
    // Each bottom window starts where the previous one ends: 300 + 437 = 737, then 737 + 437 =
    // 1174, and 1174 + 438 reaches the right edge at 1612.
    EXPECT_EQ(l.cursor, (Rect{{737, 516}, {437, 84}}));
    EXPECT_EQ(l.other, (Rect{{1174, 516}, {438, 84}}));
    // The dialog is centred in the main window: (1612 - 700) / 2 = 456 and (600 - 450) / 2 = 75.
    EXPECT_EQ(l.dialog, (Rect{{456, 75}, {700, 450}}));
    EXPECT_EQ(l.dialogSuffix, "Default");
}

TEST(Layout, DoubleSizeDoublesEveryGeometry) {
    const Layout one = computeLayout(SizeMode::Default, false);
    const Layout two = computeLayout(SizeMode::Double, false);
    EXPECT_EQ(two.scale, 2);
    EXPECT_EQ(two.mainWidth, 2 * one.mainWidth);
    EXPECT_EQ(two.mainHeight, 2 * one.mainHeight);
    auto doubled = [](const Rect& r) { return Rect{{2 * r.pos.x, 2 * r.pos.y}, {2 * r.size.x, 2 * r.size.y}}; };
    EXPECT_EQ(two.control, doubled(one.control));
    EXPECT_EQ(two.image[0], doubled(one.image[0]));
    EXPECT_EQ(two.image[1], doubled(one.image[1]));
    EXPECT_EQ(two.dialog, doubled(one.dialog));
    // 2624 / 3 = 874 (not 2 x 437): the bottom row still spans 2624 pixels.
    EXPECT_EQ(two.status, (Rect{{600, 1032}, {874, 168}}));
    // The bottom row ends at the right edge, 600 + 2624 = 3224, so the last window takes 2624 - 2
    // x 874 = 876.
    EXPECT_EQ(two.other.pos.x + two.other.size.x, 600.0f + 2624.0f);
    EXPECT_EQ(two.dialogSuffix, "Double");
    // px scales a default-size length by the layout's scale: 130 becomes 260 at double size.
    EXPECT_EQ(two.px(130), 260.0f);
}

TEST(Layout, HiddenPanelShiftsEverythingLeft) {
    const Layout l = computeLayout(SizeMode::Double, true);
    // Without the panel the width is only the two doubled image windows, 2 x 2 x 656 = 2624.
    EXPECT_EQ(l.mainWidth, 2624);
    EXPECT_EQ(l.panelWidth, 0.0f);
    EXPECT_EQ(l.image[0].pos.x, 0.0f);
    EXPECT_EQ(l.status.pos.x, 0.0f);
}

TEST(Notice, SizedByTextAndCentred) {
    const std::string text = "Record is finished";  // 18 bytes
    const Notice n = makeNotice(NoticeKind::Attention, text, 1, 1612, 600);
    EXPECT_TRUE(n.open);
    EXPECT_EQ(n.title, "Attention");
    EXPECT_EQ(n.message, text);
    // The sizes agree with 8 pixels per byte plus 30 and a height of 72 at scale 1: 18 x 8 + 30 =
    // 174.
    EXPECT_EQ(n.rect.size, (Vec2{174, 72}));
    // Centred on the window's middle (806, 300) by subtracting half the size, 87 and 36.
    EXPECT_EQ(n.rect.pos, (Vec2{806 - 87, 300 - 36}));

    // At scale 2 both the size and the window are doubled, so the middle moves to (1612, 600).
    const Notice d = makeNotice(NoticeKind::Caution, text, 2, 3224, 1200);
    EXPECT_EQ(d.title, "Caution");
    EXPECT_EQ(d.rect.size, (Vec2{348, 144}));
    EXPECT_EQ(d.rect.pos, (Vec2{1612 - 174, 600 - 72}));
    // The line feed of a message counts.
    EXPECT_EQ(makeNotice(NoticeKind::Warning, "Failed to Stop Capture.\n", 1, 1612, 600).rect.size.x, 24 * 8 + 30);
}

TEST(RateText, UnknownAndFormatted) {
    // Rates are in hundredths of a frame per second, right-aligned in seven characters; 0xFFFF
    // alone means unknown, while 0xFFFE is still printed as 655.34.
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0xFFFF, "-------"}, {2997, "  29.97"}, {0, "   0.00"}, {3000, "  30.00"}, {12005, " 120.05"},
        {0xFFFE, " 655.34"},
    };
    for (const auto& [rate, text] : cases) {
        EXPECT_EQ(rateText(rate), text) << rate;
    }
}

TEST(PlayTime, FramesBecomeClockTimeAtTheModeRate) {
    ModeInfo mode;
    mode.fps = 3000;
    PlayTimeView v;
    // 30 fps: 108000 frames = 3600 s; 1830 frames = 61 s.
    formatPlayTime({108000 + 1830 * 2, 1830}, &mode, true, v);
    EXPECT_EQ(v.current, (ClockTime{0, 1, 1}));
    EXPECT_EQ(v.total, (ClockTime{1, 2, 2}));
    EXPECT_EQ(v.progress, 1);
    EXPECT_EQ(v.text, "   0 :  1 :  1 /    1 :  2 :  2");

    // Without the total the previous one stays.
    formatPlayTime({5, 90}, &mode, false, v);
    EXPECT_EQ(v.current, (ClockTime{0, 0, 3}));
    EXPECT_EQ(v.total, (ClockTime{1, 2, 2}));
}

TEST(PlayTime, NoModeNoRateOrNoTotal) {
    PlayTimeView v;
    // Without a mode the times stay zero but progress is still 150 / 300 = 50 percent.
    formatPlayTime({300, 150}, nullptr, true, v);
    EXPECT_EQ(v.current, ClockTime{});
    EXPECT_EQ(v.total, ClockTime{});
    EXPECT_EQ(v.progress, 50);
    ModeInfo still;  // a mode without a rate cannot convert (no division by 0)
    formatPlayTime({300, 150}, &still, true, v);
    EXPECT_EQ(v.current, ClockTime{});
    // A zero total gives progress 0 rather than a division by zero.
    formatPlayTime({0, 0}, nullptr, true, v);
    EXPECT_EQ(v.progress, 0);
    // Large counts do not overflow: 0xFFFFFFFF frames at 0.01 fps.
    ModeInfo slow;
    slow.fps = 1;
    // A rate of 1 is 0.01 fps, so each frame is 100 s; the expected hours wrap to 32 bits, and
    // current equal to total gives 100 percent.
    formatPlayTime({0xFFFFFFFFu, 0xFFFFFFFFu}, &slow, true, v);
    EXPECT_EQ(v.progress, 100);
    EXPECT_EQ(v.total.hours, 0xFFFFFFFFull * 100 / 3600 % 0x100000000ull);
}

// kind is a plain int so that values outside the enumeration, such as 5 and -1, can be tested.
struct KindCase {
    int kind;
    std::vector<std::string> lines;
    std::vector<int> views;
    std::optional<PrimaryImage> primary;
    bool known;
};

// Unknown kinds get the single line "None", no views, no primary image and known false.
TEST(OutputKinds, TableOfViewsAndPrimaryImage) {
    const KindCase cases[] = {
        {DepthOnly, {"Depth + Point Cloud"}, {kViewDepthPcd}, PrimaryImage::Depth, true},
        {IrOnly, {"IR"}, {kViewIr}, PrimaryImage::Ir, true},
        {DepthIr, {"Depth + IR", "Depth + Point Cloud", "IR + Point Cloud"}, {0, 1, 2}, PrimaryImage::Depth, true},
        {DepthIrRaw, {"Depth + IR", "Depth + Point Cloud", "IR + Point Cloud"}, {0, 1, 2}, PrimaryImage::Raw, true},
        {RawOnly, {"None"}, {}, PrimaryImage::Raw, true},
        {5, {"None"}, {}, std::nullopt, false},
        {-1, {"None"}, {}, std::nullopt, false},
    };
    for (const KindCase& c : cases) {
        const OutputKindViews v = outputKindViews(c.kind);
        EXPECT_EQ(v.lines, c.lines) << c.kind;
        EXPECT_EQ(v.kinds, c.views) << c.kind;
        EXPECT_EQ(v.primary, c.primary) << c.kind;
        EXPECT_EQ(v.known, c.known) << c.kind;
    }
    // The flag holds for DepthOnly and RawOnly and not for DepthIr.
    EXPECT_TRUE(outputKindViews(DepthOnly).depthOnlyPoints);
    EXPECT_TRUE(outputKindViews(RawOnly).depthOnlyPoints);
    EXPECT_FALSE(outputKindViews(DepthIr).depthOnlyPoints);
}

TEST(OutputKinds, ViewWindowsAndTheirFormats) {
    // Depth is 320 x 240 with 2 bytes per pixel; IR is 160 x 120 with an active area of 150 x 110
    // starting at (4, 2).
    ImageFormats f{};
    f[Depth].width = 320;
    f[Depth].height = 240;
    f[Depth].pixels = 320 * 240;
    f[Depth].bpp = 2;
    f[Depth].size = 320 * 240 * 2;
    f[Ir] = f[Depth];
    f[Ir].width = 160;
    f[Ir].height = 120;
    f[Ir].active_start = {4, 2};
    f[Ir].active_w = 150;
    f[Ir].active_h = 110;
    f[Ir].pixels = 160 * 120;
    f[Ir].size = 160 * 120 * 2;
    const std::vector<int> all = {0, 1, 2, 3};

    // The second argument picks an entry of the view list; view 0 shows the depth and IR planes
    // with their formats unchanged.
    ImageWindows w = viewWindows(all, 0, f, 1);
    EXPECT_EQ(w.kinds, (std::array{WindowKind::Depth, WindowKind::Ir}));
    EXPECT_EQ(w.formats[0], f[Depth]);
    EXPECT_EQ(w.formats[1], f[Ir]);
    w = viewWindows(all, 1, f, 1);
    EXPECT_EQ(w.kinds, (std::array{WindowKind::Depth, WindowKind::PointCloud}));
    // A point-cloud window gets an empty format.
    EXPECT_EQ(w.formats[1], ImageFormat{});
    w = viewWindows(all, 2, f, 1);
    EXPECT_EQ(w.kinds, (std::array{WindowKind::Ir, WindowKind::PointCloud}));
    EXPECT_EQ(w.formats[0], f[Ir]);
    w = viewWindows(all, 3, f, 1);
    EXPECT_EQ(w.kinds, (std::array{WindowKind::Ir, WindowKind::None}));
    // An empty list, or a list whose picked entry is not a known view (7), gives two empty
    // windows.
    w = viewWindows({}, 0, f, 1);
    EXPECT_EQ(w.kinds, (std::array{WindowKind::None, WindowKind::None}));
    EXPECT_EQ(w.formats[0], ImageFormat{});
    w = viewWindows({7}, 0, f, 1);
    EXPECT_EQ(w.kinds, (std::array{WindowKind::None, WindowKind::None}));

    // Double size: the whole doubled image is active.
    w = viewWindows(all, 0, f, 2);
    // At scale 2 the IR window becomes 320 x 240 and its 150 x 110 active area at (4, 2) is
    // replaced by the whole image, with pixels and size recomputed at 2 bytes per pixel.
    EXPECT_EQ(w.formats[1].width, 320);
    EXPECT_EQ(w.formats[1].height, 240);
    EXPECT_EQ(w.formats[1].active_start, (std::array<std::uint16_t, 2>{0, 0}));
    EXPECT_EQ(w.formats[1].active_w, 320);
    EXPECT_EQ(w.formats[1].active_h, 240);
    EXPECT_EQ(w.formats[1].pixels, 320u * 240u);
    EXPECT_EQ(w.formats[1].size, 320u * 240u * 2u);
    EXPECT_EQ(w.formats[0].pixels, 640u * 480u);
}

TEST(OutputKinds, WindowTitles) {
    EXPECT_STREQ(windowTitle(WindowKind::Depth, false), "Depth Image");
    // The snapshot flag appends " (Snapshot)"; even the None kind gets the " Image" suffix.
    EXPECT_STREQ(windowTitle(WindowKind::PointCloud, true), "Point Cloud (Snapshot)");
    EXPECT_STREQ(windowTitle(WindowKind::None, true), "None Image");
    EXPECT_EQ(primaryPlane(PrimaryImage::Raw), RawG1);
}

TEST(StatusTexts, DeviceAndRecordStatus) {
    EXPECT_STREQ(recordStatusText(RecordStatus::DiskFull), "Failed(Disk full)");
    EXPECT_STREQ(deviceStatusText(DeviceStatus::StoppingTimeout), "Stopping(Timeout)");
}

TEST(InfoRows, DeviceLensAndModeTexts) {
    InfoRows rows;
    DeviceInfo info{0xAB12, 7, {1, 2, 3}, {3, 1, 10}, 99, 940, 0x0007, 4};
    fillDeviceRows(info, rows);
    // The first field is shown in lower-case hexadecimal.
    EXPECT_EQ(rows[0], "ab12");
    EXPECT_EQ(rows[2], "1.2.3");
    EXPECT_EQ(rows[4], "3.1.10");
    EXPECT_EQ(rows[5], "940 (nm)");
    // The leading number matches the count of set bits in the enable word: 3 for 0x0007, 4 for
    // 0x00F0.
    EXPECT_EQ(rows[6], "3(7)");
    info.ld_enable = 0x00F0;
    fillDeviceRows(info, rows);
    EXPECT_EQ(rows[6], "4(f0)");  // the whole enable word in hexadecimal

    // Fields of view are in hundredths of a degree.
    fillFovRows({9000, 6705}, rows);
    EXPECT_EQ(rows[8], "90.00 (deg)");
    EXPECT_EQ(rows[9], "67.05 (deg)");

    ModeInfo m;
    m.range = {150, 4000};
    m.fps = 2997;
    m.thin_w = 2;
    m.thin_h = 4;
    m.crop_x = 16;
    m.crop_y = 8;
    fillModeRows(m, rows);
    EXPECT_EQ(rows[15], "150 (mm)");
    EXPECT_EQ(rows[17], "29.97 (fps)");
    // A thinning of 2 is shown as the fraction 1 / 2.
    EXPECT_EQ(rows[18], "1 / 2");
    EXPECT_EQ(rows[20], "(16, 8)");
    m.fps = 0xFFFF;
    fillModeRows(m, rows);
    // The unknown rate 0xFFFF gives the same dashes as rateText.
    EXPECT_EQ(rows[17], "------- (fps)");
}

TEST(IdlePacing, SleepsOnlyAfterTheLastActivityHasSettled) {
    using std::chrono::milliseconds;
    IdlePacing pacing;
    IdlePacing::Clock::time_point t{};
    // The first iterations run, then the loop may sleep.
    for (int i = 0; i < IdlePacing::kSettleFrames; ++i) {
        EXPECT_FALSE(pacing.mayWait(t)) << "start-up iteration " << i;
        pacing.iterationDone(false, t);
    }
    EXPECT_TRUE(pacing.mayWait(t));
    pacing.iterationDone(false, t);
    EXPECT_TRUE(pacing.mayWait(t)) << "idle stays idle";

    // Activity (frames streaming, an event, a held button) keeps it awake;
    // afterwards it runs on for the settling time and at least the settling
    // iterations, whichever ends later.
    for (int i = 0; i < 5; ++i) {
        // Each active iteration, 10 ms apart, restarts the settling.
        t += milliseconds(10);
        pacing.iterationDone(true, t);
        EXPECT_FALSE(pacing.mayWait(t));
    }
    const auto lastActive = t;
    for (int i = 0; i < IdlePacing::kSettleFrames; ++i) {
        t += milliseconds(1);
        pacing.iterationDone(false, t);
    }
    // The kSettleFrames idle iterations at 1 ms each are done, but kSettleTime since the last
    // activity has not yet passed.
    EXPECT_FALSE(pacing.mayWait(t)) << "iterations done, time not yet";
    EXPECT_FALSE(pacing.mayWait(lastActive + IdlePacing::kSettleTime - milliseconds(1)));
    // The settling time counts from the last active iteration and is reached exactly at
    // kSettleTime.
    EXPECT_TRUE(pacing.mayWait(lastActive + IdlePacing::kSettleTime));

    pacing.iterationDone(true, t);
    // One idle iteration a full kSettleTime after the activity satisfies the time but not the
    // iteration count, so the loop still may not sleep.
    pacing.iterationDone(false, t + IdlePacing::kSettleTime);
    EXPECT_FALSE(pacing.mayWait(t + IdlePacing::kSettleTime)) << "time done, iterations not yet";
}

TEST(CommandLine, RecordingHelpAndMistakes) {
    // The first argument is the program name; a single positional argument is the recording
    // directory.
    const char* none[] = {"viewer"};
    EXPECT_EQ(parseCommandLine(1, none).action, CommandLine::Action::Run);
    EXPECT_TRUE(parseCommandLine(1, none).recording.empty());

    const char* dir[] = {"viewer", "/data/Rec_20260101_120000"};
    const CommandLine cl = parseCommandLine(2, dir);
    EXPECT_EQ(cl.action, CommandLine::Action::Run);
    EXPECT_EQ(cl.recording, "/data/Rec_20260101_120000");

    const char* help[] = {"viewer", "x", "--help"};
    // "--help" wins even after a positional argument.
    EXPECT_EQ(parseCommandLine(3, help).action, CommandLine::Action::Help);
    const char* two[] = {"viewer", "a", "b"};
    EXPECT_EQ(parseCommandLine(3, two).action, CommandLine::Action::Error);
    const char* unknown[] = {"viewer", "--fast"};
    EXPECT_EQ(parseCommandLine(2, unknown).action, CommandLine::Action::Error);
    // After "--" a directory may start with a dash.
    const char* dashed[] = {"viewer", "--", "-rec"};
    EXPECT_EQ(parseCommandLine(3, dashed).recording, "-rec");
    EXPECT_NE(usageText("viewer").find("RECORDING_DIR"), std::string::npos);

    EXPECT_FALSE(cl.emulatedCamera);
    const char* emulated[] = {"viewer", "--emulated-camera", "/rec"};
    const CommandLine e = parseCommandLine(3, emulated);
    EXPECT_EQ(e.action, CommandLine::Action::Run);
    EXPECT_TRUE(e.emulatedCamera);
    EXPECT_EQ(e.recording, "/rec");
    const char* asDirectory[] = {"viewer", "--", "--emulated-camera"};
    // After "--" even a known option is taken as the directory, so the flag stays off.
    EXPECT_FALSE(parseCommandLine(3, asDirectory).emulatedCamera);
    EXPECT_NE(usageText("viewer").find("--emulated-camera"), std::string::npos);
}

}  // namespace
}  // namespace qor::viewer
