/*
 * Fills both maps one pixel at a time: each output pixel goes back through the inverse camera
 * matrix to normalized coordinates, is distorted there by the radial and tangential terms, and is
 * projected again with the same focal lengths and centre, which gives the source position that a
 * remap reads.
 */
#include "lens/pinhole_maps.h"

namespace qor {

void buildPinholeMaps(const PinholeLens& l, int width, int height, cv::Mat& mapX, cv::Mat& mapY) {
    mapX.create(height, width, CV_32FC1);
    mapY.create(height, width, CV_32FC1);
    // Inverse of the camera matrix, in double as the maps are computed.
    const double fx = l.fx, fy = l.fy, u0 = l.cx, v0 = l.cy;
    const double k1 = l.k1, k2 = l.k2, k3 = l.k3, p1 = l.p1, p2 = l.p2;
    const cv::Matx33d inv = cv::Matx33d(fx, 0.0, u0, 0.0, fy, v0, 0.0, 0.0, 1.0).inv(cv::DECOMP_LU);
    for (int i = 0; i < height; ++i) {
        auto* rowX = mapX.ptr<float>(i);
        auto* rowY = mapY.ptr<float>(i);
        // These are the parts of inv * (j, i, 1) that depend only on the row, so the column loop
        // only adds a multiple of j to each of them.
        const double xi = i * inv(0, 1) + inv(0, 2);
        const double yi = i * inv(1, 1) + inv(1, 2);
        const double wi = i * inv(2, 1) + inv(2, 2);
        for (int j = 0; j < width; ++j) {
            const double w = 1.0 / (wi + j * inv(2, 0));
            const double x = (xi + j * inv(0, 0)) * w;
            const double y = (yi + j * inv(1, 0)) * w;
            const double x2 = x * x, y2 = y * y;
            const double r2 = x2 + y2, xy2 = 2.0 * x * y;
            // This is the radial factor 1 + k1 r2 + k2 r2^2 + k3 r2^3 in nested form; with every
            // coefficient zero, u = fx * x + u0 returns each pixel's own column.
            const double kr = 1.0 + ((k3 * r2 + k2) * r2 + k1) * r2;
            const double u = fx * (x * kr + p1 * xy2 + p2 * (r2 + 2.0 * x2)) + u0;
            const double v = fy * (y * kr + p1 * (r2 + 2.0 * y2) + p2 * xy2) + v0;
            rowX[j] = static_cast<float>(u);
            rowY[j] = static_cast<float>(v);
        }
    }
}

}  // namespace qor
