// Undistortion maps of the pinhole lens model with radial (k1, k2, k3) and
// tangential (p1, p2) coefficients, for an output camera equal to the input
// camera and no rectification. The computation is OpenCV's undistortion map
// (initUndistortRectifyMap with R = I and newCameraMatrix = K), which lives in
// a module this library does not link.
#pragma once

#include <opencv2/core.hpp>

namespace qor {

struct PinholeLens {
    float fx, fy;  // focal lengths, pixels
    float cx, cy;  // optical centre, pixels
    float k1, k2, p1, p2, k3;
};

// mapX/mapY become height x width CV_32FC1 images holding, for every
// undistorted output pixel, the distorted source column and row.
void buildPinholeMaps(const PinholeLens& lens, int width, int height, cv::Mat& mapX, cv::Mat& mapY);

}  // namespace qor
