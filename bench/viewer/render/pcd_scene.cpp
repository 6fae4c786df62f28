/*
 * Builds the benchmarks' point cloud from frame 0 of the sample scene and sets up a DrawPcd as the
 * viewer does. sceneCloud turns each valid depth pixel back into a point through the scene camera,
 * and PcdScene gives the renderer a VGA format, thinning and a front-view camera.
 */
#include "pcd_scene.h"

#include "sample_scene.h"

namespace qor {

namespace {

constexpr std::uint16_t kW = 640;
constexpr std::uint16_t kH = 480;

ImageFormat vga() {
    ImageFormat f;
    f.width = kW;
    f.height = kH;
    f.pixels = kW * kH;
    f.active_w = kW;
    f.active_h = kH;
    f.bpp = 2;
    // Multiplying by 2ull widens the product to 64 bits: 307,200 pixels at two bytes each give
    // 614,400.
    f.size = f.pixels * 2ull;
    return f;
}

}  // namespace

PcdData sceneCloud() {
    sample::SceneParam p;
    p.width = kW;
    p.height = kH;
    const sample::SampleScene scene(p);
    Frame frame;
    scene.render(0, frame);
    const auto& cam = scene.camera();
    PcdData pcd;
    pcd.attr_kind = kAttrIr;
    pcd.data.resize(static_cast<std::size_t>(kW) * kH);
    for (std::size_t i = 0; i < pcd.data.size(); ++i) {
        const std::uint16_t d = frame.img[Depth].data[i];
        // Pixels with depth 0 or 0xFFFF are skipped, so their entries keep the default Point3d
        // from the resize.
        if (d == 0 || d == 0xFFFF) {
            continue;
        }
        // Pinhole back-projection divides the offset from the principal point times depth by the
        // focal length. For example, u = 100, d = 1000 and focal = 500 give x = 200.
        const double u = static_cast<double>(i % kW) - cam.cx;
        const double v = static_cast<double>(i / kW) - cam.cy;
        pcd.data[i] = Point3d{frame.img[Ir].data[i], static_cast<float>(u * d / cam.focal),
                              static_cast<float>(v * d / cam.focal), static_cast<float>(d)};
    }
    return pcd;
}

PcdScene::PcdScene(float distance) {
    colors->setRange({500, 5000});
    pcd.setImageFormat(vga());
    pcd.setInterleave({true, distance, 2});
    auto& cam = pcd.camera();
    cam.setViewGeometry(956.0f, 20.0f, 656.0f, 496.0f);
    cam.setRangeMax(5000);
    cam.setFieldOfView(7000);
    cam.setViewType(kViewFront);
}

}  // namespace qor
