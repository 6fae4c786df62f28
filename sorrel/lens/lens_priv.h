// Implementation object of LensConv: the two engines and the state that
// orders their set-up.
#pragma once

#include "lens/dist_crct.h"
#include "lens/pcd_conv.h"

#include <sorrel/lens_conv.h>

namespace qor {

class LensConv::LensPriv {
public:
    enum State : int {
        NotInitialized = 0,  // no lens record yet
        LensSet = 1,         // lens record accepted, no format yet
        Ready = 2,           // lens record and format set: conversions allowed
    };

    State state = NotInitialized;
    DistCrct dist;
    PcdConv pcd;
};

}  // namespace qor
