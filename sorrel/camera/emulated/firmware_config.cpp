/*
 * Builds the emulated camera configurations. defaultConfig fills two modes and selects mode 0 with
 * output kind 2. uprightIrConfig changes only mode 0's IR plane layout.
 */
#include "camera/emulated/firmware_config.h"

namespace qor::emu {

FirmwareConfig defaultConfig() {
    FirmwareConfig c;
    EmulatedMode vga;
    vga.id = 0;
    vga.description = "VGA 30fps";
    vga.range_calib = 3;
    vga.range_min = 150;
    vga.range_max = 4000;
    vga.light_times = {100, 800, 2000};
    vga.depth_scale = 32;
    vga.fps = 3000;
    vga.raw_sat = {100, 3500, 4000};
    vga.ir_dark = {0, 20, 500};
    vga.ir_low_lv = 24;
    vga.frame_step = 1;
    vga.raw_count = 4;
    vga.kinds = {0, 1, 2, 3, 4};
    vga.default_kind = 2;
    vga.int_supp.mode = 0;
    vga.int_supp.manual = {0, 15, 3};
    vga.int_supp.auto1 = {1, 8, 2};
    vga.int_supp.auto2 = {0, 4, 1};
    vga.int_supp.auto3 = {2, 9, 5};

    // The fast mode starts as a copy of mode 0, so fields not set below, such as raw_sat, ir_dark
    // and int_supp, stay the same.
    EmulatedMode fast = vga;
    fast.id = 2;
    fast.description = "QVGA 60fps binned";
    fast.range_calib = 4;
    fast.range_min = 100;
    fast.range_max = 2500;
    // With min, value and max all equal, the light times have no room to change.
    fast.light_times = {400, 400, 400};
    fast.depth_scale = 16;
    fast.fps = 6000;
    fast.ir_low_lv = 10;
    fast.frame_step = 2;
    fast.raw_count = 3;
    fast.thin_w = 2;
    fast.thin_h = 2;
    fast.crop_x = 0;
    fast.crop_y = 0;
    fast.kinds = {0, 2, 3, 5};
    fast.default_kind = 0;
    // All three planes get the thinned 320 x 240 image area below two header rows.
    for (PlaneLayout* p : {&fast.depth, &fast.ir, &fast.raw}) {
        *p = PlaneLayout{320, 242, 0, 2, 320, 240, {0, 1, 4, 0, 2}};
    }

    c.modes = {vga, fast};
    c.mode = 0;
    c.out_kind = 2;
    return c;
}

FirmwareConfig uprightIrConfig() {
    FirmwareConfig c = defaultConfig();
    c.modes[0].ir = PlaneLayout{480, 642, 0, 2, 480, 640, {0, 1, 4, 0, 2}};
    return c;
}

}  // namespace qor::emu
