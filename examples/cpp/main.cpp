// Sorrel in a few lines: lists the cameras, opens the emulated camera (or the recording named as
// argument), reads 100 frames through leases, prints depth statistics, saves the last point cloud.
#include <sorrel/sorrel.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

using namespace qor;

int main(int argc, char** argv) {
    const bool playback = argc > 1;
    auto emulated = playback ? nullptr : std::make_unique<EmulatedCamera>();  // a camera while it exists
    const PlayBack::ConfigParam recording{playback ? argv[1] : ""};
    Result r = Failed;
    PlFw pl(playback ? CameraType::Playback : CameraType::Usb, playback ? &recording : nullptr, r);
    std::vector<ConnDevice> devices;
    if (r == Success) r = pl.getCamDeviceList(devices);  // the camera opened below is device 0
    for (const ConnDevice& d : devices) std::printf("device %u: %s %s\n", d.id, d.name.c_str(), d.usb_path.c_str());
    StageId<LensConvThread> lens;  // distortion correction and point clouds
    if (r == Success) r = addStage(pl, std::make_shared<LensConvThread>(true, false), lens);
    if (r == Success) r = pl.wakeupPl(0, false, nullptr);
    if (r == Success) r = notify(pl, lens, LensConvThread::AttachIr{1});  // IR intensity on each point
    if (r == Success) r = pl.startCapture();
    if (r != Success) {
        std::fprintf(stderr, "cannot start: %s\n", resultName(r));
        return 1;
    }
    int count = 0;
    FrameLease last;
    auto stream = frames(pl);  // until the recording ends, or 5 s without a frame
    for (FrameLease& frame : stream) {
        unsigned valid = 0, nearest = 0xFFFF, farthest = 0;  // pixels, mm, mm
        double sum = 0;
        for (const std::uint16_t mm : frame->img[Depth].data) {
            if (mm == 0 || mm == 0xFFFF) continue;  // no distance, or invalid
            ++valid;
            sum += mm;
            nearest = std::min<unsigned>(nearest, mm);
            farthest = std::max<unsigned>(farthest, mm);
        }
        std::printf("frame %u: %u valid pixels, %u-%u mm, mean %.0f mm\n", frame->img[Depth].info.number, valid,
                    nearest, farthest, valid != 0 ? sum / valid : 0.0);
        last = std::move(frame);  // keeps the newest frame; the one kept before goes back
        if (++count == 100) break;
    }
    if (!last) {
        std::fprintf(stderr, "no frame: %s from stage %u\n", resultName(stream.result()), stream.procId());
        return 1;
    }
    const auto& cloud = last->pcd.data;  // mm; points without depth are left out
    const auto valid = [](const Point3d& p) { return p.attr != kInvalidPoint; };
    std::ofstream ply("PointCloud.ply");
    ply << "ply\nformat ascii 1.0\nelement vertex " << std::count_if(cloud.begin(), cloud.end(), valid)
        << "\nproperty float x\nproperty float y\nproperty float z\nproperty uint intensity\nend_header\n";
    for (const Point3d& p : cloud) {
        if (valid(p)) ply << p.x << ' ' << p.y << ' ' << p.z << ' ' << p.attr << '\n';
    }
}
