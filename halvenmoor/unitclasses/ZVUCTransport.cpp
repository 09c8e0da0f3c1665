// Transports: the line between a transport and its passenger and where the
// two meet.
#include <cmath>
#include <cstdint>

#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"

std::vector<std::pair<int32_t, int32_t>> ZVUCLandTransport::CollectTilesOnLine(std::pair<int32_t, int32_t> from,
                                                                              std::pair<int32_t, int32_t> to,
                                                                              float step)
{
    std::vector<std::pair<int32_t, int32_t>> tiles;
    if (from == to || !(step > 0.0f)) {
        tiles.push_back(to);
        return tiles;
    }
    const float fx = float(from.first), fy = float(from.second);
    float dx = float(to.first) - fx, dy = float(to.second) - fy;
    const float length = std::sqrt(dx * dx + dy * dy);
    dx = dx / length * step;
    dy = dy / length * step;
    // The parameter at which the line reaches the to tile's x (or y).
    const float end = dx != 0.0f ? (float(to.first) - fx) / dx : (float(to.second) - fy) / dy;
    for (float t = 0.0f; t < end; t += 1.0f) {
        const std::pair<int32_t, int32_t> tile(int32_t(std::trunc(fx + dx * t)), int32_t(std::trunc(fy + dy * t)));
        if (tiles.empty() || tiles.back() != tile) tiles.push_back(tile);
    }
    tiles.push_back(to);
    return tiles;
}

size_t ZVUCLandTransport::GetRendezvousIndex(size_t n, float vt, float vp)
{
    if (n == 0) return 0;
    const float sum = vt + vp;
    if (sum == 0.0f || !std::isfinite(sum)) return 0;
    const double share = std::fabs(double(n) * double(vt) / double(sum));
    if (!(share < double(n - 1))) return n - 1;
    return size_t(std::floor(share));
}

float ZVUCAirplane::GetTurningRadius(float speed, float turnRate)
{
    if (!(turnRate > 0.0f)) return 0.0f;
    return std::ceil(speed / turnRate);
}
