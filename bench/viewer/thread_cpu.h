// CPU time of the benchmark process's threads by kind, for the viewer's
// benchmarks under Mesa's software OpenGL, where drawing costs CPU time on
// the thread that calls the GL and on llvmpipe's rasteriser threads.
#pragma once

namespace qor::bench {

// Seconds of CPU time since each thread started.
struct ThreadCpu {
    double main = 0.0;      // the calling thread (the viewer's main thread)
    double llvmpipe = 0.0;  // Mesa's rasteriser threads ("llvmpipe-N")
    double render = 0.0;    // the point-cloud view's render thread ("pcd-render")
    double other = 0.0;     // all others (the pipeline's stages, ...)
};

// The calling thread from its own CPU clock; the others from
// /proc/self/task/<tid>/stat (clock ticks, 10 ms).
ThreadCpu readThreadCpu();

// The resident size of the process, MB (VmRSS), and its peak so far (VmHWM).
double residentMb();
double peakResidentMb();

}  // namespace qor::bench
