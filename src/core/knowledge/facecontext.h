#pragma once

#include "knowledge/facesurface.h"
#include "knowledge/facetab.h"

namespace tallowick {

// Where a note is being shown; the registry resolves its face from this.
struct FaceContext
{
    FaceTab tab = FaceTab::Knowledge;
    FaceSurface surface = FaceSurface::DesktopSplit;

    bool operator==(const FaceContext &) const = default;
};

} // namespace tallowick
