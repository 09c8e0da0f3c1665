#pragma once
// A polygon that keeps its ring as given, for the tests of the operations
// that U2DPolygon<float> itself provides.

#include <vector>

#include "corvane/graphics/U2DPolygon.h"

class TestRing : public U2DPolygon<float> {
public:
    explicit TestRing(const std::vector<Point>& points = {}) { Create(points, true); }
    float ComputeArea() override { return 0.0f; }
    long Create(const std::vector<Point>& points, bool) override
    {
        mPoints = points;
        if (!points.empty()) {
            SetBounds(points.back());
            for (const Point& p : points) ExtendBounds(p);
        }
        return 0;
    }
};
