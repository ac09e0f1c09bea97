/*
 * Builds and combines transforms in place; translation and scaling touch just the columns they
 * change, while rotation goes through the full product. mat4_ortho overwrites its matrix, so it
 * starts a chain.
 */
#include "render/mat4.h"

#include <cmath>

void mat4_identity(Mat4& m) {
    m = Mat4{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
}

Mat4 mat4_identity() {
    Mat4 m;
    mat4_identity(m);
    return m;
}

void mat4_mul(Mat4& out, const Mat4& a, const Mat4& b) {
    // The product is collected in a local because `out` may be one of the factors, still being
    // read.
    Mat4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
            r.m[col * 4 + row] = sum;
        }
    }
    out = r;
}

void mat4_ortho(Mat4& m, float left, float right, float bottom, float top, float near_plane,
                float far_plane) {
    m = Mat4{};
    // With left 0 and right 800, x scales by 0.0025 and shifts by -1, so 0 lands on -1 and 800 on
    // 1. Equal bounds would divide by zero.
    m.m[0] = 2.0f / (right - left);
    m.m[5] = 2.0f / (top - bottom);
    m.m[10] = -2.0f / (far_plane - near_plane);
    m.m[12] = -(right + left) / (right - left);
    m.m[13] = -(top + bottom) / (top - bottom);
    m.m[14] = -(far_plane + near_plane) / (far_plane - near_plane);
    m.m[15] = 1.0f;
}

void mat4_translate2(Mat4& m, float x, float y) { mat4_translate3(m, x, y, 0.0f); }

// M x T for a translation only adds columns: column 3 += x c0 + y c1 + z c2.
void mat4_translate3(Mat4& m, float x, float y, float z) {
    for (int row = 0; row < 4; ++row) {
        m.m[12 + row] += m.m[row] * x + m.m[4 + row] * y + m.m[8 + row] * z;
    }
}

// M x S scales the first two columns.
void mat4_scale2(Mat4& m, float sx, float sy) {
    for (int row = 0; row < 4; ++row) {
        m.m[row] *= sx;
        m.m[4 + row] *= sy;
    }
}

void mat4_rotate_z(Mat4& m, float angle) {
    Mat4 r;
    mat4_identity(r);
    const float c = std::cos(angle), s = std::sin(angle);
    // Column 0 is where the x axis goes: at a quarter turn (1, 0) becomes (0, -1).
    r.m[0] = c;
    r.m[1] = -s;
    r.m[4] = s;
    r.m[5] = c;
    mat4_mul(m, m, r);
}
