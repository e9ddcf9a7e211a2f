/*
 * Resolves a font name to a pointer through the optional font manager.
 */
#include "ViewPortInfo.h"

#include "FontManager.h"

DisplayFont* ViewPortInfo::getFont(const std::string& name) const
{
    // The pointer is to the font object the manager returns by reference.
    return fontManager ? &fontManager->getFont(name) : nullptr;
}
