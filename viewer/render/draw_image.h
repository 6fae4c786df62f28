// Base of the viewer's renderers: one renderer per image plane turns the
// plane's 16-bit samples into an RGBA picture through a lookup table, keeps
// a running average for the cursor monitor and, in snapshot mode,
// accumulates a fixed number of frames into a per-pixel mean and standard
// deviation.
//
// Threads: the drawing stage of the open pipeline writes (draw,
// addSnapshotFrame, setImageFormat, clear, ...); the main thread reads the
// picture and the averaged values, changes the format and clears. Every
// operation takes the renderer's recursive mutex for its whole duration; a
// reader that looks at several members at once (the texture upload, the
// snapshot export) holds mutex() around them.
#pragma once

#include "render/table_lookup.h"

#include <sorrel/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qor {

struct DrawRun;

class DrawImage {
public:
    DrawImage() = default;
    virtual ~DrawImage() = default;
    DrawImage(const DrawImage&) = delete;
    DrawImage& operator=(const DrawImage&) = delete;

    // Copies the plane's format and sizes every buffer for it, then clear().
    virtual void setImageFormat(const ImageFormat& format);
    // Whether the buffers are sized for `format` at the scale asked for,
    // so that setImageFormat(format) would change nothing but clear.
    bool sizedFor(const ImageFormat& format) const;
    // The averaged sample at (x, y) of the plane, 0 outside it.
    virtual std::uint16_t valueAt(std::uint32_t x, std::uint32_t y);
    // Samples and sums 0, picture opaque black, frame counter 0.
    virtual void clear();
    // Starts collecting `frames` frames (1-255) into a mean and deviation.
    virtual void beginSnapshot(std::uint8_t frames);
    // Leaves snapshot collection and frees what it held; the running
    // average starts again.
    virtual void endSnapshot();
    // A snapshot was begun and has all its frames.
    bool snapshotComplete() const;

    // Takes one frame's plane: picture and running average.
    void draw(const ImageData& plane);
    // Takes one snapshot frame; true for the frame that completes it.
    bool addSnapshotFrame(const ImageData& plane);
    // Averaging length from the mode's frame rate (0.01 frame/s): half a
    // second of frames, at least 1.
    void setAverageFrames(std::uint16_t rate);
    // 1 (Default size) or 2 (Double size); 0 leaves the scale unchanged.
    // Takes effect with the next setImageFormat, which sizes the picture.
    void setScale(std::uint16_t scale);
    // Colours the held samples again (after a table change while paused).
    virtual void recolor();

    // Readers for the main thread; hold mutex() while using the results.
    std::recursive_mutex& mutex() const { return mtx; }
    const ImageFormat& format() const { return fmt; }
    // The scale of the picture (the one the last setImageFormat sized it for).
    std::uint16_t scale() const { return pictureScale; }
    // The picture: pixels x scale^2 RGBA words (bytes R, G, B, A), rows of
    // width x scale words.
    const std::vector<std::uint32_t>& rgba() const { return rgbaImage; }
    // Grows whenever the picture may have changed (a frame drawn, cleared,
    // coloured again, resized): a reader that keeps a copy compares it to
    // know whether its copy is still the picture.
    std::uint64_t pictureVersion() const { return pictureVer; }
    // The latest-picture hand-off for one reader on another thread (the
    // image window's texture): when the picture is newer than `version`,
    // `out` gets it (exchanged with a copy the writer made when it finished
    // the picture, so the mutex is held only for the exchange), `version`
    // becomes its version and the answer is true. Otherwise nothing changes.
    // From the first call on, every finished picture is also copied for
    // the hand-off. Takes the mutex.
    bool takePicture(std::vector<std::uint32_t>& out, std::uint64_t& version);
    // Current samples (a finished snapshot holds the per-pixel mean here).
    const std::vector<std::uint16_t>& samples() const { return current; }
    // Standard deviation of a finished snapshot, tenths of a sample unit.
    const std::vector<std::uint16_t>& deviation() const { return stdImage; }
    std::uint8_t snapshotLength() const { return snapLength; }

protected:
    // The renderer's lookup table (65536 RGBA entries) under the table's
    // mutex; no entries when the renderer has no table, which leaves its
    // picture as it is. Called with the renderer's mutex held (renderer
    // first, then table).
    virtual LockedTable lockTable() = 0;
    // The depth renderer's valid-sample counts (pixels entries): with them
    // only samples with 0 < v < 0xFFFF are summed and counted, and a pixel
    // without one averages to 0xFFFF. Null (the default): every sample.
    virtual std::uint16_t* validCounts() { return nullptr; }
    // Adds one snapshot frame (`samples`: the stored frame of this count,
    // pixels samples); `last` finishes mean and deviation.
    virtual void accumulateSnapshot(const std::uint16_t* samples, bool last);

    // Colours the current samples into the picture, at the picture's scale.
    void colorizeCurrent();
    // Copies a plane's samples into `dst` (sized to the format); a plane
    // shorter than the format leaves the rest 0.
    static void copyPlane(const ImageData& plane, std::vector<std::uint16_t>& dst);
    // Finishes pixel i of a snapshot from the `total` of its `count` samples
    // taken: current = averaged = the rounded mean; deviation = the
    // population standard deviation of the stored frames' samples in tenths
    // of a sample unit, rounded and saturated at 0xFFFF. With
    // `validDepthOnly` only stored samples with 0 < v < 0xFFFF count.
    void finishSnapshotPixel(std::size_t i, std::uint32_t total, std::uint32_t count, bool validDepthOnly);

    mutable std::recursive_mutex mtx;
    ImageFormat fmt;
    std::uint16_t scaleValue = 1;         // requested by setScale
    std::uint16_t pictureScale = 1;       // the buffers are sized for this one
    std::vector<std::uint16_t> current;   // pixels
    std::vector<std::uint32_t> rowColors; // width, only when scale >= 2: one row's colours before scaling
    std::vector<std::uint32_t> rgbaImage; // pixels x scale^2
    std::vector<std::uint32_t> sum;       // pixels
    std::vector<std::uint16_t> averaged;  // pixels
    int averageFrames = 1;                // N
    int frameCounter = 0;
    std::uint8_t snapLength = 1;
    std::vector<std::vector<std::uint16_t>> snapFrames;  // snapLength x pixels
    std::vector<std::uint16_t> stdImage;                 // pixels
    std::uint64_t pictureVer = 0;         // see pictureVersion()

private:
    // The picture changed: a new version, and a copy for takePicture.
    void pictureChanged();
    // The passes of draw() over the plane, with the table held.
    void drawPasses(const ImageData& plane, bool closing);

    std::vector<std::uint32_t> handoff;  // a copy of the picture of handoffVersion
    std::uint64_t handoffVersion = 0;
    bool handoffWanted = false;          // takePicture was called

    // Whether the picture is the samples scaled up: scale >= 2 and rows
    // that fill the plane. Otherwise the picture's first pixels words are
    // the samples' colours one to one.
    bool pictureScaled() const;
    // One pass of `run` (copy, colours, sums, averages) over current-sample
    // positions [begin, end): the plane's samples, and zeros past its end.
    // The colours of position p go to colors[p - begin].
    void drawSpan(DrawRun run, const ImageData& plane, std::size_t begin, std::size_t end, std::uint32_t* colors);
    // Writes the colours of sample row y (rowColors) into the picture,
    // each pixel scale x scale times.
    void expandRow(std::size_t y);
};

}  // namespace qor
