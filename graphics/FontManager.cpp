/*
 * Keeps one DisplayFont per name and numbers each new font's display lists from how many entries
 * the map holds, so fonts are made, found and released together.
 */
#include "FontManager.h"

DisplayFont& FontManager::createFont(const std::string& name, const std::string& face, int height,
                                     int weight, int italic, int underline)
{
    const auto found = fonts.find(name);
    if (found != fonts.end()) return found->second;
    DisplayFont& font = fonts[name];
    // fonts[name] has already inserted the entry, so the first font gets (1 + 9) × 100 = 1000;
    // entries made by getFont raise the count too.
    font.listBase = static_cast<uint32_t>((fonts.size() + 9) * 100);
    font.create(deviceContext, name, face, height, weight, italic, underline);
    return font;
}

DisplayFont& FontManager::getFont(const std::string& name)
{
    return fonts[name];
}

void FontManager::releaseAll()
{
    for (auto& [name, font] : fonts) font.release();
    fonts.clear();
}
