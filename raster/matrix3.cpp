// matrix3.cpp: scaling, products and the cofactor inverse of 3 × 3 matrices.
#include "raster/matrix3.h"

#include <cstddef>

void copyMatrix(Matrix3& matrix, const Matrix3& from) { matrix = from; }

// Multiplies on the right by diag(sx, sy, 1), so the scaling acts before the existing map and the
// offsets m[2] and m[5] stay as they are: x → x + 10 scaled by 2 becomes x → 2x + 10.
void scaleMatrix(Matrix3& matrix, double sx, double sy)
{
    std::array<double, 9>& m = matrix.m;
    if (sx != 1) {
        m[0] *= sx;
        m[3] *= sx;
        m[6] *= sx;
    }
    if (sy != 1) {
        m[1] *= sy;
        m[4] *= sy;
        m[7] *= sy;
    }
}

void multiplyMatrix(Matrix3& matrix, const Matrix3& other)
{
    // The left factor is copied because the loop overwrites matrix while later columns of the same
    // row still need its old values. The right factor is read in place, so other must be a
    // different object.
    const std::array<double, 9> a = matrix.m;
    const std::array<double, 9>& b = other.m;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const auto at = [](int r, int c) { return static_cast<size_t>(3 * r + c); };
            matrix.m[at(row, column)] = a[at(row, 0)] * b[at(0, column)] + a[at(row, 1)] * b[at(1, column)] +
                                        a[at(row, 2)] * b[at(2, column)];
        }
}

double matrixDeterminant(const Matrix3& matrix)
{
    const std::array<double, 9>& m = matrix.m;
    // With a bottom row of 0, 0, 1 this reduces to m0·m4 − m1·m3.
    return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[1] * (m[8] * m[3] - m[5] * m[6]) + m[2] * (m[7] * m[3] - m[4] * m[6]);
}

double invertMatrix(Matrix3& matrix)
{
    const double d = matrixDeterminant(matrix);
    // Only an exact 0 counts as singular; a tiny determinant still divides and gives very large
    // entries.
    if (d == 0)
        return 0;
    const std::array<double, 9> m = matrix.m;
    // The adjugate (transposed cofactors) divided by the determinant.
    matrix.m = {(m[4] * m[8] - m[5] * m[7]) / d, (m[2] * m[7] - m[1] * m[8]) / d, (m[1] * m[5] - m[2] * m[4]) / d,
                (m[5] * m[6] - m[3] * m[8]) / d, (m[0] * m[8] - m[2] * m[6]) / d, (m[2] * m[3] - m[0] * m[5]) / d,
                (m[3] * m[7] - m[4] * m[6]) / d, (m[1] * m[6] - m[0] * m[7]) / d, (m[0] * m[4] - m[1] * m[3]) / d};
    // This is the determinant from before the inversion: scales 2 and 4 return 8 and leave 0.5 and
    // 0.25.
    return d;
}

MappedPoint mapPoint(const Matrix3& matrix, double x, double y)
{
    const std::array<double, 9>& m = matrix.m;
    // The bottom row is ignored and nothing is divided by it, so only affine matrices map
    // correctly.
    return {m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]};
}
