#pragma once

#include "DisplayFont.h"

#include <map>
#include <string>

class ContextBinding;

// Owns the fonts and finds them by name. The n-th entry in the map gets the list range
// starting at (n + 9) × 100, so the first font's lists are 1000 to 1095.
class FontManager {
public:
    FontManager() = default;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;
    virtual ~FontManager() = default;

    // The binding whose context is current when fonts are created; set by the renderer.
    const ContextBinding* deviceContext = nullptr;
    std::map<std::string, DisplayFont> fonts;

    // The font under name; made when it is not there yet, else returned unchanged with
    // the other arguments ignored. weight is in hundreds (7 is bold); only the low byte of
    // italic and underline counts.
    DisplayFont& createFont(const std::string& name, const std::string& face, int height,
                            int weight, int italic, int underline);

    // The font under name; a name never seen gets a new, empty (not created) entry, which
    // later counts when list bases are worked out.
    DisplayFont& getFont(const std::string& name);

    // Deletes every font's display lists and forgets the fonts, so a later context can
    // make them again; the context that holds them must be current.
    void releaseAll();
};
