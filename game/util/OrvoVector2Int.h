/*
 * Keeps a pair of 32-bit integers that converts to and from glm::vec2, adds in place, compares by
 * value and visits its fields as X and Y.
 */
#pragma once
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/files/FieldVisitor.h"

namespace Orvo::Utility {

// An integer 2-vector; from floats it truncates toward zero.
struct OrvoVector2Int {
    int32_t X = 0;
    int32_t Y = 0;

    OrvoVector2Int() = default;
    OrvoVector2Int(int32_t x, int32_t y) : X(x), Y(y) {}
    explicit OrvoVector2Int(const glm::vec2& v) { SetFromVector2(v); }

    glm::vec2 GetVector2() const { return {static_cast<float>(X), static_cast<float>(Y)}; }
    // (-1.7, 2.9) becomes (-1, 2). Each component must fit in int32_t once truncated, because the
    // cast is undefined outside that range.
    void SetFromVector2(const glm::vec2& v) {
        X = static_cast<int32_t>(v.x);
        Y = static_cast<int32_t>(v.y);
    }
    void Add(const OrvoVector2Int& other) {
        X += other.X;
        Y += other.Y;
    }
    friend bool operator==(const OrvoVector2Int& a, const OrvoVector2Int& b) {
        return a.X == b.X && a.Y == b.Y;
    }

    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("X", X);
        v.Field("Y", Y);
    }
};

} // namespace Orvo::Utility
