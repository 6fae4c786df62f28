// Uses the installed Smoothing library through its public header only.
#include <smoothing/smoothing.h>
#include <sorrel/sorrel.h>

#include <cstdio>
#include <memory>

// Links only against the installed headers. It returns 1 if the stage, seen through its EvtThread
// base, reports a kind other than OtherStage or the default flying-pixel threshold is not 130, and
// otherwise prints both version strings.
int main() {
    auto smoothing = std::make_shared<qor::SmoothingThread>(true, false, true);
    smoothing->setThreadCount(2);
    std::shared_ptr<qor::EvtThread> stage = smoothing;
    qor::SmoothingParams params;
    if (stage->getKind() != qor::OtherStage || params.flying_pixel.threshold != 130) {
        return 1;
    }
    std::printf("Smoothing %s on Sorrel %s\n", SMOOTHING_VERSION_STRING, SORREL_VERSION_STRING);
    return 0;
}
