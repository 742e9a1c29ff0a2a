#include "engine/three_way_merge.h"

#include <stdexcept>

namespace soronea::engine {

MergeResult mergeWorkbooks(const excel::WorkbookData&, const excel::WorkbookData&, const excel::WorkbookData&,
                           const MergeOptions&) {
    throw std::logic_error("not yet: the three-way merge");
}

}  // namespace soronea::engine
