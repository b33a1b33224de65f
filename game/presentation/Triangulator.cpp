/*
 * Cuts a polygon into triangles by walking a ring of point indices and removing one ear at a time.
 * Triangulate orders the ring by the sign of Area, then asks Snip about each corner in turn; Snip
 * uses InsideTriangle to see whether another ring point blocks the cut.
 */
#include "game/presentation/Triangulator.h"

#include <algorithm>
#include <limits>

namespace Orvo::Utility::Triangulator {

Triangulator::Triangulator(const std::vector<glm::vec2>& points) : m_points(points) {}

std::vector<int32_t> Triangulator::Triangulate() const {
    std::vector<int32_t> indices;
    const int n = static_cast<int>(m_points.size());
    if (n < 3) return indices;

    // The ring always runs counter-clockwise, so an ear is a corner that turns left.
    std::vector<int> V(static_cast<size_t>(n));
    // A clockwise outline is read backwards, as the corner tests in Snip hold only for a
    // counter-clockwise ring.
    const bool counterClockwise = Area() > 0;
    for (int i = 0; i < n; ++i)
        V[static_cast<size_t>(i)] = counterClockwise ? i : n - 1 - i;

    int nv = n;
    // Two full turns of the ring without an ear means none is left to find.
    int attempts = 2 * nv;
    // `v` stays put after a cut, so the next pass starts from the point that slid into its slot. A
    // square 0, 1, 2, 3 gives 3, 0, 1 and then 1, 2, 3.
    for (int v = nv - 1; nv > 2;) {
        if (attempts-- <= 0) return indices;
        int u = v;
        if (u >= nv) u = 0;
        v = u + 1;
        if (v >= nv) v = 0;
        int w = v + 1;
        if (w >= nv) w = 0;
        if (Snip(u, v, w, nv, V)) {
            indices.push_back(V[static_cast<size_t>(u)]);
            indices.push_back(V[static_cast<size_t>(v)]);
            indices.push_back(V[static_cast<size_t>(w)]);
            V.erase(V.begin() + v);
            --nv;
            attempts = 2 * nv;
        }
    }
    // Reversing the whole list also turns each triple round, from u, v, w to w, v, u, so the
    // counter-clockwise ears become clockwise triangles.
    std::reverse(indices.begin(), indices.end());
    return indices;
}

float Triangulator::Area() const {
    const int n = static_cast<int>(m_points.size());
    float a = 0;
    // `p` trails `q` and starts at the last point, so the closing edge is counted. A
    // counter-clockwise unit square sums to 2 and gives 1.
    for (int p = n - 1, q = 0; q < n; p = q++) {
        const glm::vec2 pv = m_points[static_cast<size_t>(p)], qv = m_points[static_cast<size_t>(q)];
        a += pv.x * qv.y - qv.x * pv.y;
    }
    return a * 0.5f;
}

bool Triangulator::Snip(int u, int v, int w, int n, const std::vector<int>& V) const {
    const glm::vec2 A = m_points[static_cast<size_t>(V[static_cast<size_t>(u)])];
    const glm::vec2 B = m_points[static_cast<size_t>(V[static_cast<size_t>(v)])];
    const glm::vec2 C = m_points[static_cast<size_t>(V[static_cast<size_t>(w)])];
    // Straight and reflex corners are no ears; the smallest float keeps a straight one out.
    if ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) < std::numeric_limits<float>::denorm_min())
        return false;
    // Corners are skipped by ring slot, not by position, so another point lying exactly on a
    // corner blocks the ear.
    for (int p = 0; p < n; ++p) {
        if (p == u || p == v || p == w) continue;
        if (InsideTriangle(A, B, C, m_points[static_cast<size_t>(V[static_cast<size_t>(p)])])) return false;
    }
    return true;
}

// The three signs agree only for a counter-clockwise A, B, C, which Snip has already made sure of.
bool Triangulator::InsideTriangle(glm::vec2 A, glm::vec2 B, glm::vec2 C, glm::vec2 P) {
    auto cross = [](glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; };
    return cross(C - B, P - B) >= 0 && cross(A - C, P - C) >= 0 && cross(B - A, P - A) >= 0;
}

} // namespace Orvo::Utility::Triangulator
