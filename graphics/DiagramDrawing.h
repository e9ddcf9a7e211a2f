#pragma once

#include <cstddef>

class DisplayFont;
class RenderViewPort;
class TalvorEconomy;
class TalvorEntity;

// The relationship diagram: every entity as a wire square of side 2 at its position with
// its name beginning at the centre, and every link as its route, all in the entity's
// colour. Draws into the scene the viewport's drawScene has set up; reads only. With
// skipHidden, what lies clearly off screen is left out, as GL would draw none of it:
// squares and routes wholly beyond one side of the view, names starting beyond it, and
// names whose every pixel a name drawn before holds at the same or a nearer depth.
// Returns how many names were printed.
std::size_t drawRelationshipDiagram(const RenderViewPort& viewport, const TalvorEconomy& economy,
                                    bool skipHidden = true);

// One entity and its link routes. font may be none: the name is then left out. A square
// at a non-finite position, and route points that are not finite, are left out. Returns
// whether the name was printed.
bool drawEntityNode(const RenderViewPort& viewport, const DisplayFont* font,
                    const TalvorEntity& entity);
