// The typed layer over properties and stage events: every property id has
// exactly its value type, a value of another type or a command for another
// stage does not compile, and the typed calls reach the same places as the
// untyped ones.
#include "rec_test_util.h"
#include "scripted_camera.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace qor {
namespace {

using namespace std::chrono_literals;

// --- the traits table covers exactly the property ids ------------------------

template <unsigned short Id>
concept HasTraits = requires { typename PropertyTraits<Id>::type; };

constexpr bool isPropertyId(std::size_t id) {
    return std::find(kPropertyIds.begin(), kPropertyIds.end(), id) != kPropertyIds.end();
}

template <std::size_t... Id>
constexpr bool traitsExactlyForPropertyIds(std::index_sequence<Id...>) {
    return ((HasTraits<Id> == isPropertyId(Id)) && ...);
}

// Ids 0-15 and 25-32, nothing in between, and traits for those only (every
// 8-bit id is looked at; ids above have no traits by construction).
static_assert(kPropertyIds.size() == 24);
static_assert(std::is_sorted(kPropertyIds.begin(), kPropertyIds.end()));
static_assert(kPropertyIds[15] == CMD_INT_SUPP && kPropertyIds[16] == CMD_PLAY_TARGET);
static_assert(traitsExactlyForPropertyIds(std::make_index_sequence<256>{}));

// --- a wrong type does not compile ------------------------------------------

template <unsigned short Id, class T>
concept Readable = requires(PlFw& pl, T& value) { get<Id>(pl, value); };
template <unsigned short Id, class T>
concept Writable = requires(PlFw& pl, const T& value) { set<Id>(pl, value); };
template <unsigned short Id>
concept Triggerable = requires(PlFw& pl) { set<Id>(pl); };

static_assert(Readable<CMD_MODE, std::uint8_t> && !Readable<CMD_MODE, int> && !Readable<CMD_MODE, bool>);
static_assert(Readable<CMD_DEV_INFO, DeviceInfo> && !Readable<CMD_DEV_INFO, CamFov>);
static_assert(Readable<CMD_MODE_LIST, std::vector<ModeInfo>> && !Readable<CMD_MODE_LIST, ModeInfo>);
static_assert(!Writable<CMD_DEV_INFO, DeviceInfo> && !Writable<CMD_LENS_INFO, LensInfo>);  // read-only
static_assert(!Readable<CMD_PLAY_FORWARD, std::uint32_t> && Writable<CMD_PLAY_FORWARD, std::uint32_t>);
static_assert(Triggerable<CMD_PLAY_PAUSE> && !Triggerable<CMD_MODE> && !Readable<CMD_PLAY_PAUSE, int>);
static_assert(!Writable<CMD_INT_SUPP, SignalThresholdInfo> && !Readable<20, int>);  // 20: no property

template <class Stage, class Command>
concept Sendable = requires(PlFw& pl, StageId<Stage> stage, Command command) { notify(pl, stage, command); };
template <class Command, class... Args>
concept Buildable = requires(Args... args) { Command{args...}; };

static_assert(Sendable<LensConvThread, LensConvThread::WorldCoordinates>);
static_assert(!Sendable<RecordThread, LensConvThread::WorldCoordinates>);  // another stage's command
static_assert(!Sendable<LensConvThread, RecordThread::Stop>);
static_assert(Buildable<LensConvThread::Placement, PosOrgRotation> && !Buildable<LensConvThread::Placement, bool>);
static_assert(Buildable<LensConvThread::QueryOwnCorrection, bool*> &&
              !Buildable<LensConvThread::QueryOwnCorrection, int*>);
static_assert(Buildable<RecordThread::Start, RecordStart> && !Buildable<RecordThread::Start, int>);

// The commands carry the stages' event codes.
static_assert(LensConvThread::QueryOwnCorrection::code() == 0 && LensConvThread::CorrectImages::code() == 1 &&
              LensConvThread::WorldCoordinates::code() == 2 && LensConvThread::Placement::code() == 3 &&
              LensConvThread::AttachIr::code() == 4);
static_assert(RecordThread::Start::code() == 0 && RecordThread::Stop::code() == 1);

// --- the typed calls at work -------------------------------------------------

// Reads every readable property of an opened device through the typed form
// (a wrong type in the traits would write past the value: AddressSanitizer
// watches) and returns how many gave `expected` for their id.
template <class Device, std::size_t... I>
int readAll(Device& device, std::index_sequence<I...>, Result (*expected)(unsigned short)) {
    int matching = 0;
    auto one = [&]<unsigned short Id>() {
        if constexpr (PropertyTraits<Id>::readable) {
            auto [r, value] = get<Id>(device);
            EXPECT_EQ(r, expected(Id)) << "property " << Id;
            matching += r == expected(Id) ? 1 : 0;
        }
    };
    (one.template operator()<kPropertyIds[I]>(), ...);
    return matching;
}

TEST(TypedProperties, ReadEveryPropertyOfTheEmulatedCameraAndSetSome) {
    EmulatedCamera emulated;
    Result r = Failed;
    PlFw pl(CameraType::Usb, nullptr, r);
    std::vector<ConnDevice> list;
    ASSERT_EQ(r, Success);
    ASSERT_EQ(pl.getCamDeviceList(list), Success);
    ASSERT_EQ(pl.wakeupPl(0, false, nullptr), Success);
    // The camera serves 0-15; the playback ids are not its own.
    const int read = readAll(pl, std::make_index_sequence<kPropertyIds.size()>{},
                             [](unsigned short id) { return id <= CMD_INT_SUPP ? Success : Unsupported; });
    EXPECT_EQ(read, 19);

    ASSERT_EQ(set<CMD_MODE>(pl, std::uint8_t{2}), Success);
    EXPECT_EQ(get<CMD_MODE>(pl).value, 2);
    EXPECT_EQ(get<CMD_IMG_FORMAT>(pl).value[Depth].width, 320);
    ASSERT_EQ(set<CMD_MODE>(pl, std::uint8_t{0}), Success);
    ASSERT_EQ(set<CMD_LIGHT_TIMES>(pl, LightTimesInfo{0, 0, 1500}), Success);
    LightTimesInfo lt;
    ASSERT_EQ(get<CMD_LIGHT_TIMES>(pl, lt), Success);
    EXPECT_EQ(lt.value, 1500u);
    EXPECT_EQ(set<CMD_PLAY_PAUSE>(pl), Unsupported);
}

TEST(TypedProperties, ReadEveryPropertyOfARecordingAndControlItsPlay) {
    test::TempDir tmp;
    test::FakeFreeSpace space;
    const auto dir = test::writeRecording(test::recInfo(tmp.path(), 300, 100), 300);  // 10 s at 30 fps
    ASSERT_FALSE(dir.empty());
    const PlayBack::ConfigParam cfg{dir};
    Result r = Failed;
    PlFw pl(CameraType::Playback, &cfg, r);
    ASSERT_EQ(r, Success);
    ASSERT_EQ(pl.wakeupPl(0, false, nullptr), Success);
    // Trigger, light times, thresholds and suppression are the USB camera's.
    const int read = readAll(pl, std::make_index_sequence<kPropertyIds.size()>{}, [](unsigned short id) {
        const bool cameraOnly = id == CMD_EXT_TRG_TYPE || id == CMD_EXT_TRG_OFFSET || (id >= 10 && id <= 15);
        return cameraOnly ? Unsupported : Success;
    });
    EXPECT_EQ(read, 19);
    EXPECT_EQ(get<CMD_PLAY_TARGET>(pl).value, dir);
    EXPECT_EQ(get<CMD_PLAY_TIME>(pl).value.total, 300u);

    // The same forms on a Camera of its own.
    Camera camera(CameraType::Playback, &cfg, r);
    ASSERT_EQ(r, Success);
    ASSERT_EQ(camera.openDevice(0), Success);
    EXPECT_EQ(get<CMD_PLAY_TIME>(camera).value.total, 300u);
    EXPECT_EQ(set<CMD_PLAY_TIME>(camera, PlayBack::PlayTime{300, 1}), InvalidState);  // seeking needs a playing device

    ASSERT_EQ(pl.startCapture(), Success);
    ASSERT_EQ(set<CMD_PLAY_PAUSE>(pl), Success);
    EXPECT_EQ(get<CMD_PLAY_STATUS>(pl).value.state, PlayBack::Pause);
    EXPECT_EQ(set<CMD_PLAY_FORWARD>(pl, 5u), Success);
    EXPECT_EQ(pl.stopCapture(), Success);
}

TEST(TypedCommands, ReachTheStageLikeTheUntypedEvent) {
    auto pl = test::makePipeline(std::make_unique<test::ScriptedCamera>());
    StageId<LensConvThread> lens;
    StageId<RecordThread> record;
    ASSERT_EQ(addStage(*pl, std::make_shared<LensConvThread>(true, false), lens), Success);
    ASSERT_EQ(addStage(*pl, std::make_shared<RecordThread>(), record), Success);
    EXPECT_EQ(lens.id, 1);
    EXPECT_EQ(record.id, 2);
    ASSERT_EQ(pl->wakeupPl(0, false, nullptr), Success);

    bool own = false;
    EXPECT_EQ(notify(*pl, lens, LensConvThread::QueryOwnCorrection{&own}), Success);
    EXPECT_TRUE(own);  // the scripted camera does not correct distortion itself
    EXPECT_EQ(notify(*pl, lens, LensConvThread::WorldCoordinates{true}), Success);
    EXPECT_EQ(notify(*pl, lens, LensConvThread::Placement{PosOrgRotation{{1, 2, 3}, {0.0f, 90.0f, 0.0f}}}), Success);
    EXPECT_EQ(notify(*pl, lens, LensConvThread::AttachIr{1}), Success);
    EXPECT_EQ(notify(*pl, record, RecordThread::Stop{}), Success);  // nothing recording: nothing to stop
    // By plain id, as the viewer's seam sends them: the stage's word is the caller's.
    EXPECT_EQ(notify(*pl, lens.id, LensConvThread::CorrectImages{true}), Success);
    EXPECT_EQ(notify(*pl, record.id, RecordThread::Start{RecordStart{}}), NotAvailable);  // no such directory
}

}  // namespace
}  // namespace qor
