#pragma once
// "--shots": seven pages in their first state, the last the sunburst chart over a fixed demo
// disk tree, each over the app canvas at 1080 × 720 points and two pixels per point, in dark
// and light, into the private "ovra-shots" folder. GUI thread.
#include "app/modes/RenderSupport.h"

#include <memory>
#include <ostream>

namespace ovra {

class DiskNode;

struct ShotRenderer {
    static int renderShots(std::ostream& err, const RenderSelection& selection = {});
    // The demo tree: eight top folders of plausible names and sizes, 140,865,699,840 bytes.
    static std::shared_ptr<DiskNode> synthDiskTree();
};

} // namespace ovra
