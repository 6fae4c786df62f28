// Capture-to-application latency added by the SDK: from a frame becoming
// ready in the (fake) kernel to PlFw::getEvent returning it, through the
// real Linux transport and capture, the camera stage and one pass-through
// stage. Reports the median and the 99th percentile in microseconds.
#include "fake_kernel.h"

#include "camera/usb/linux/cap_linux.h"
#include "camera/usb/linux/ctrl_linux.h"
#include "camera/usb/usb_platform.h"

#include <sorrel/sorrel.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace qor {
namespace {

void BM_CaptureToApplicationVgaDepthIr(benchmark::State& state) {
    auto camera = std::make_shared<emu::Emulator>();  // VGA, depth + IR
    camera->setClock(emu::Emulator::Clock::Manual);
    camera->setStaticPattern(true);  // the emulator's own rendering is not measured
    emu::FakeKernel kernel;
    emu::FakeCameraSetup setup;
    setup.emulator = camera;
    kernel.addCamera(setup);
    setUsbPlatformMaker([&kernel] {
        return UsbPlatform{std::make_unique<CtrlLinux>(kernel, emu::FakeKernel::kSysfs, emu::FakeKernel::kDev),
                           std::make_unique<CapLinux>(kernel, emu::FakeKernel::kDev)};
    });
    Result r = Failed;
    {
        PlFw pl(CameraType::Usb, nullptr, r);
        std::vector<ConnDevice> list;
        std::shared_ptr<EvtThread> stage = std::make_shared<EvtThread>();  // passes frames on
        unsigned short id = 0;
        if (r != Success || pl.getCamDeviceList(list) != Success || pl.addPlProc(stage, 0, id) != Success ||
            pl.wakeupPl(0, false, nullptr) != Success || pl.startCapture() != Success) {
            state.SkipWithError("pipeline did not start");
            setUsbPlatformMaker(nullptr);
            return;
        }
        camera->pushFrames(1);  // dropped after the start
        std::vector<double> samples;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            camera->pushFrames(1);
            unsigned short proc = 0;
            FrameData* frame = nullptr;
            if (pl.getEvent(proc, &frame, true) != Success) {
                state.SkipWithError("no frame");
                break;
            }
            const auto t1 = std::chrono::steady_clock::now();
            pl.releaseBuf(&frame);
            const double s = std::chrono::duration<double>(t1 - t0).count();
            samples.push_back(s * 1e6);
            state.SetIterationTime(s);
        }
        std::sort(samples.begin(), samples.end());
        if (!samples.empty()) {
            state.counters["median_us"] = samples[samples.size() / 2];
            state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
        }
        pl.stopCapture();
        pl.shutdownPl();
    }
    setUsbPlatformMaker(nullptr);
}
BENCHMARK(BM_CaptureToApplicationVgaDepthIr)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
