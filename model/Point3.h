#pragma once

// A point of the relationship diagram.
struct Point3 {
    double x = 0, y = 0, z = 0;
};
