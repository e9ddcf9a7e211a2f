#pragma once

#include "Matrix44.h"
#include "Vector3.h"

#include <vector>

// An oriented point that may hang from a parent frame; the 3-D cursor is one.
// Parent and children are not owned and must outlive the links to them.
class ReferenceFrame {
public:
    ReferenceFrame() = default;
    ReferenceFrame(const ReferenceFrame&) = default;
    ReferenceFrame& operator=(const ReferenceFrame&) = default;
    virtual ~ReferenceFrame() = default;

    Matrix44 localMatrix;   // orientation relative to the parent
    Matrix44 worldMatrix;   // orientation in the world; what is drawn
    Vector3 position;       // origin in world coordinates
    ReferenceFrame* parent = nullptr;
    std::vector<ReferenceFrame*> children;

    // Takes position and orientation from the parent, then passes the position on down.
    void update();
};
