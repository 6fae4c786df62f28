// "RecInfo.json" writer (Boost.PropertyTree, pretty-printed).
#include "record/rec_info_writer.h"

#include "pipeline/log.h"
#include "record/rec_format.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <exception>
#include <fstream>
#include <string>

namespace qor {

namespace {
using boost::property_tree::ptree;

// Every number, enums and signed values included, is converted to unsigned long long first, so it
// is written as unsigned decimal text in a string leaf.
template <typename T>
void putNum(ptree& tree, const char* key, T value) {
    tree.put(key, std::to_string(static_cast<unsigned long long>(value)));
}

void putFlag(ptree& tree, const char* key, bool on) {
    tree.put(key, on ? "1" : "0");
}

// A ptree array is a list of children with empty keys; write_json prints such a node as a JSON
// array, here of strings.
void pushElement(ptree& array, const std::string& text) {
    array.push_back(ptree::value_type("", ptree(text)));
}

// Built for every slot: a slot with size 0 still gets an element holding whatever its format
// contains.
ptree imageElement(std::size_t slot, const ImageFormat& f) {
    ptree e;
    e.put("kind", recfmt::slotName(slot));
    putNum(e, "width", f.width);
    putNum(e, "height", f.height);
    putNum(e, "active_w", f.active_w);
    putNum(e, "active_h", f.active_h);
    ptree start;
    // Pushed one by one so "active_start" becomes a two-element array rather than a single value.
    pushElement(start, std::to_string(f.active_start[0]));
    pushElement(start, std::to_string(f.active_start[1]));
    e.add_child("active_start", start);
    putNum(e, "bpp", f.bpp);
    return e;
}

ptree buildTree(const Record::RecInfoParam& p) {
    ptree t;
    // Dotted keys create nested objects ("Version" holding "major" and so on), and children keep
    // insertion order, so the order of these calls is the order of members in the file.
    putNum(t, "Version.major", recfmt::kVersionMajor);
    putNum(t, "Version.minor", recfmt::kVersionMinor);
    putNum(t, "Version.revision", recfmt::kVersionRevision);
    putNum(t, "Record.rec_frames", p.rec_frames);
    putNum(t, "Record.packing_frames", p.packing_frames);

    const DeviceInfo& d = p.dev_info;
    putNum(t, "Device.hw_kind", d.hw_kind);
    putNum(t, "Device.serial_no", d.serial_no);
    putNum(t, "Device.map_ver.major", d.map_ver.major);
    putNum(t, "Device.map_ver.minor", d.map_ver.minor);
    putNum(t, "Device.map_ver.revision", d.map_ver.revision);
    putNum(t, "Device.adjust_no", d.adjust_no);
    putNum(t, "Device.firm_ver.major", d.firm_ver.major);
    putNum(t, "Device.firm_ver.minor", d.firm_ver.minor);
    putNum(t, "Device.firm_ver.revision", d.firm_ver.revision);
    putNum(t, "Device.ld_wave", d.ld_wave);
    putNum(t, "Device.ld_enable", d.ld_enable);
    putNum(t, "Device.correct_calib", d.correct_calib);

    putFlag(t, "Smooth.cam_med_filt", p.cam_med_filt);
    putFlag(t, "Smooth.cam_bil_filt", p.cam_bil_filt);
    putFlag(t, "Smooth.cam_fly_p_filt", p.cam_fly_p_filt);

    const LensInfo& l = p.lens_info;
    putNum(t, "Lens.sens_w", l.sens_w);
    putNum(t, "Lens.sens_h", l.sens_h);
    putNum(t, "Lens.focal_len", l.focal_len);
    putNum(t, "Lens.thin_w", l.thin_w);
    putNum(t, "Lens.thin_h", l.thin_h);
    putNum(t, "Lens.crop_x", l.crop_x);
    putNum(t, "Lens.crop_y", l.crop_y);
    ptree dist;
    // One array element per entry of dist, in its order.
    for (std::uint64_t v : l.dist) {
        pushElement(dist, std::to_string(v));
    }
    t.add_child("Lens.dist", dist);
    putFlag(t, "Lens.cam_dist", p.cam_dist);
    putNum(t, "Lens.lens_calib", l.lens_calib);

    putNum(t, "Fov.horz", p.fov.horz);
    putNum(t, "Fov.vert", p.fov.vert);

    putNum(t, "Mode.id", p.mode.id);
    // The description text is stored as given, unlike the numeric leaves.
    t.put("Mode.description", p.mode.description);
    ptree images;
    // Elements are appended in slot order, so element k describes slot k.
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        images.push_back(ptree::value_type("", imageElement(k, p.formats[k])));
    }
    t.add_child("Mode.Images", images);
    putNum(t, "Mode.range.min", p.mode.range.min);
    putNum(t, "Mode.range.max", p.mode.range.max);
    putNum(t, "Mode.fps", p.mode.fps);
    putNum(t, "Mode.range_calib", p.mode.range_calib);
    return t;
}
}  // namespace

Result writeRecInfo(const Record::RecInfoParam& param, const std::filesystem::path& file) {
    try {
        const ptree tree = buildTree(param);
        // trunc replaces an existing description completely.
        std::ofstream out(file, std::ios::out | std::ios::trunc);
        if (!out) {
            SORREL_LOG("Failed to save %s\n", file.c_str());
            return Failed;
        }
        // The third argument true asks for indentation and line breaks.
        boost::property_tree::write_json(out, tree, true);
        out.close();
        // Checked again after close, since buffered text is flushed there and a failing flush
        // shows only in the stream state.
        if (!out) {
            SORREL_LOG("Failed to save %s\n", file.c_str());
            return Failed;
        }
        return Success;
    } catch (const std::exception&) {
        SORREL_LOG("Failed to save %s\n", file.c_str());
        return Failed;
    }
}

}  // namespace qor
