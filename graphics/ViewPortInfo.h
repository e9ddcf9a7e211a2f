#pragma once

#include "Vector3.h"

#include <array>
#include <string>
#include <vector>

class DisplayFont;
class FontManager;

// The viewport's numeric parameters and its heads-up text for one frame.
class ViewPortInfo {
public:
    enum HudColumn { HudCentre = 0, HudLeft = 1 };

    ViewPortInfo() = default;
    ViewPortInfo(const ViewPortInfo&) = default;
    ViewPortInfo& operator=(const ViewPortInfo&) = default;
    virtual ~ViewPortInfo() = default;

    Vector3 lookAt;             // world point at the centre of the view
    Vector3 lookAtCopy;         // lookAt as of this frame's drawScene
    double elapsedTime = 0;
    double frameTime = 0;
    double fovY = 45.0;         // degrees
    double nearPlane = 1.0;
    double farPlane = 10000.0;  // recomputed every frame
    double width = 1024;
    double height = 768;
    double aspect = 1024.0 / 768.0;
    double zoom = 1.0;
    double distance = 100.0;    // camera distance from lookAt
    FontManager* fontManager = nullptr;   // not owned: the renderer's
    std::array<std::vector<std::string>, 2> hudLines;   // indexed by HudColumn

    // The manager's font under name, or none when there is no manager.
    DisplayFont* getFont(const std::string& name) const;
};
