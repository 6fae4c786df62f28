// Behaviour of the core value types: result and plane names, plane sizing
// and the per-stage user buffers of a frame.
#include <sorrel/types.h>

#include "pipeline/log.h"

#include <algorithm>
#include <iterator>

namespace qor {

const char* imageKindName(ImageKind kind) {
    static constexpr const char* kNames[kImageKinds] = {"Depth", "IR", "RAW G1", "RAW G2", "RAW G3", "RAW G4"};
    const auto index = static_cast<std::size_t>(kind);
    return index < kImageKinds ? kNames[index] : nullptr;
}

const char* resultName(Result result) {
    static constexpr const char* kNames[] = {"Success",      "Canceled",     "EndOfData", "NullPointer", "OutOfRange",
                                             "InvalidArgument", "InvalidState", "NotAvailable", "Timeout",
                                             "Empty",        "Full",         "Unsupported", "Failed"};
    const auto index = static_cast<std::size_t>(result);
    return result >= Success && index < std::size(kNames) ? kNames[index] : "Unknown";
}

void ImageData::resize(const ImageFormat& fmt) {
    if (data.capacity() > fmt.pixels) {
        // Shrink: a fresh vector of exactly the right size gives the surplus back.
        std::vector<std::uint16_t>(fmt.pixels, 0).swap(data);
    } else {
        data.assign(fmt.pixels, 0);
    }
}

FrameData::FrameData() = default;

FrameData::~FrameData() = default;

void* FrameData::getUserBuf(unsigned short id) {
    const auto it = userBufs.find(id);
    if (it == userBufs.end()) {
        SORREL_LOG("Invalid User Buffer ID : %u\n", id);
        return nullptr;
    }
    return it->second.data();
}

}  // namespace qor
