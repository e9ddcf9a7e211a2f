#include "PictureWriting.h"

#include <ostream>

#if BRENNIC_WITH_GRAPHICS
#include "FrameRenderer.h"
#endif

namespace {

bool writeOne(const CBrennicDoc& document, const std::optional<std::string>& path,
              [[maybe_unused]] bool timeGraph, const PictureOptions& options, std::ostream& err)
{
    if (!path) return true;
#if BRENNIC_WITH_GRAPHICS
    const ViewMode mode = timeGraph ? ViewMode::TimeGraph : ViewMode::EntityRelationship;
    auto problem = writeViewPicture(document, mode, options.width, options.height, *path,
                                    options.fitTimeGraph);
#else
    (void)document;
    (void)options;
    std::optional<std::string> problem = "cannot write " + *path + ": built without graphics";
#endif
    if (!problem) return true;
    err << "brennic-cli: " << *problem << '\n';
    return false;
}

}  // namespace

bool writePictures(const CBrennicDoc& document, const PictureOptions& options, std::ostream& err)
{
    return writeOne(document, options.diagram, false, options, err)
           && writeOne(document, options.timeGraph, true, options, err);
}
