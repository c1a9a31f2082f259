// matrix3.h: the small 3 × 3 matrix of the resampler's affine transforms.
#pragma once

#include <array>

// Nine values in rows of three. A point (x, y) maps to
// (m0·x + m1·y + m2, m3·x + m4·y + m5); m6 … m8 stay 0, 0, 1 for an affine
// map and are carried along by every operation.
struct Matrix3 {
    std::array<double, 9> m{};
};

inline constexpr Matrix3 identityMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

void copyMatrix(Matrix3& matrix, const Matrix3& from);
// Scales the source axes: the first column by sx, the second by sy, each only
// when its factor is not 1. Identity then scale(sx, sy) maps (x, y) to (sx·x, sy·y).
void scaleMatrix(Matrix3& matrix, double sx, double sy);
// matrix = matrix × other.
void multiplyMatrix(Matrix3& matrix, const Matrix3& other);
double matrixDeterminant(const Matrix3& matrix);
// Replaces matrix by its inverse and returns the determinant; a singular
// matrix is left unchanged and 0 is returned.
double invertMatrix(Matrix3& matrix);

struct MappedPoint {
    double x = 0;
    double y = 0;
};
// The affine image of (x, y).
MappedPoint mapPoint(const Matrix3& matrix, double x, double y);
