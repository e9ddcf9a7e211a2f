#include "RenderViewPort.h"

#include "KeyState.h"

#include <cmath>

// Gestures, by Ctrl and the two buttons (Alt changes the axes some of them use):
//   left            orbit: Rx(dy·0.01) then Ry(dx·0.01) in front of the camera
//   left+right      zoom by dy·1 %, roll by Rz(dx·0.01)
//   right           pan lookAt along up (back with Alt) and right, 0.1 unit per pixel / zoom
//   Ctrl+left       turn the cursor like a trackball (twist about the line of sight with Alt)
//   Ctrl+left+right slide the cursor along right and back (cursor x and −back with Alt)
//   Ctrl+right      slide the cursor along right and −up (as Ctrl+left+right with Alt)
namespace {

// The zoom that pans divide by. A zoom gesture may leave the zoom at zero or below until
// the next frame raises it; dividing by that would throw lookAt to infinity for good.
double panZoom(double zoom)
{
    return zoom >= 1e-4 ? zoom : 1e-4;
}

}  // namespace

bool RenderViewPort::navigate(int32_t x, int32_t y, bool left, bool right, bool /*middle*/)
{
    const bool ctrl = keys && keys->ctrlDown();
    const bool alt = keys && keys->altDown();
    mouseDy = static_cast<double>(static_cast<int64_t>(y) - lastMouseY);
    mouseDx = static_cast<double>(static_cast<int64_t>(x) - lastMouseX);
    const double dx = mouseDx, dy = mouseDy;
    if (dx == 0 && dy == 0) return true;

    const Vector3 rightAxis = camera.row0(), up = camera.row1(), back = camera.row2();
    const double unit = 0.1 / panZoom(info.zoom);

    auto moveCursor = [&](const Vector3& delta) {
        Vector3& p = cursor.position;
        if (!axisLocks[0]) p.x += delta.x;
        if (!axisLocks[1]) p.y += delta.y;
        if (!axisLocks[2]) p.z += delta.z;
        cursor.update();
    };
    auto cursorAltMove = [&] {
        const Vector3 cursorX = cursor.worldMatrix.row0();
        moveCursor(cursorX * (dx * unit) - back * (dy * unit));
    };

    if (!ctrl) {
        if (left && !right) {
            camera.rotateX(dy * 0.01);
            camera.rotateY(dx * 0.01);
        } else if (left && right) {
            info.zoom *= dy * 0.01 + 1;
            camera.rotateZ(dx * 0.01);
        } else if (right) {
            const Vector3 v = alt ? back : up;
            info.lookAt = info.lookAt + v * (dy * unit) + rightAxis * (-dx * unit);
        }
    } else if (left && !right) {
        rotateCursor(dx, dy, alt);
    } else if (left && right) {
        if (alt) cursorAltMove();
        else moveCursor(rightAxis * (dx * unit) + back * (dy * unit));
    } else if (right) {
        if (alt) cursorAltMove();
        else moveCursor(rightAxis * (dx * unit) - up * (dy * unit));
    }

    lastMouseX = x;
    lastMouseY = y;
    return true;
}

void RenderViewPort::rotateCursor(double dx, double dy, bool alt)
{
    Vector3f axis;
    float angle;
    if (alt) {
        axis = camera.row2f();
        angle = static_cast<float>(dx * 0.01);
    } else {
        Vector3f byX = camera.row1f();
        Vector3f byY = camera.row0f();
        byX.scale(-dx);
        byY.scale(-dy);
        axis = {byX.x + byY.x, byX.y + byY.y, byX.z + byY.z};
        axis.normalise();
        angle = static_cast<float>(std::sqrt(dx * dx + dy * dy) * 0.01);
    }
    Vector3 inCursor = Vector3::from(axis);
    cursor.worldMatrix.transformByColumns(inCursor);
    cursor.worldMatrix.rotateAboutAxis(inCursor, angle);
    cursor.localMatrix = cursor.worldMatrix;
}
