// The IR renderer: samples in grey through the shared GrayTable (gain and
// gamma).
#pragma once

#include "render/draw_image.h"
#include "render/gray_table.h"

#include <memory>

namespace qor {

class DrawGray : public DrawImage {
public:
    explicit DrawGray(std::shared_ptr<GrayTable> table);
    ~DrawGray() override = default;

protected:
    LockedTable lockTable() override;

private:
    std::shared_ptr<GrayTable> greys;
};

}  // namespace qor
