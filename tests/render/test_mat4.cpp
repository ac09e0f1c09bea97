// Mat4: the orthographic projection's entries, every post-multiplying
// operation against a plain matrix product, the clockwise rotation of the
// y-up world, and chains that read outermost first.
#include <gtest/gtest.h>

#include <cmath>

#include "render/mat4.h"

namespace {

struct Vec4 {
    float x, y, z, w;
};

Vec4 apply(const Mat4& m, Vec4 v) {
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) out[row] += m.m[k * 4 + row] * in[k];
    }
    return {out[0], out[1], out[2], out[3]};
}

void expect_near(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

// A matrix with no zero and no repeated entry, so a wrong index shows.
Mat4 scrambled() {
    Mat4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = float(i * 7 % 16) + 0.5f * float(i);
    return m;
}

}  // namespace

TEST(Mat4, OrthoMapsTheBoxOntoTheUnitCube) {
    Mat4 m;
    mat4_ortho(m, 0, 640, 480, 0, -1, 1);  // the user interface: y downward
    const float want[16] = {2.0f / 640, 0, 0, 0, 0, -2.0f / 480, 0, 0, 0, 0, -1, 0, -1, 1, -0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], want[i]) << i;
    Vec4 top_left = apply(m, {0, 0, 0, 1});
    Vec4 bottom_right = apply(m, {640, 480, 0, 1});
    EXPECT_FLOAT_EQ(top_left.x, -1);
    EXPECT_FLOAT_EQ(top_left.y, 1);
    EXPECT_FLOAT_EQ(bottom_right.x, 1);
    EXPECT_FLOAT_EQ(bottom_right.y, -1);
    mat4_ortho(m, -2, 6, 1, 5, 2, 10);
    Vec4 centre = apply(m, {2, 3, -6, 1});  // near and far are distances along -z
    EXPECT_NEAR(centre.x, 0, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);
    EXPECT_NEAR(centre.z, 0, 1e-6);
}

TEST(Mat4, OperationsPostMultiply) {
    const float angle = 0.7f;
    struct Case {
        const char* name;
        void (*op)(Mat4&);
        Mat4 t;  // the matrix the operation multiplies by
    };
    Mat4 translate2 = mat4_identity(), translate3 = mat4_identity(), scale = mat4_identity(),
         rotate = mat4_identity();
    translate2.m[12] = 3, translate2.m[13] = -4;
    translate3.m[12] = 3, translate3.m[13] = -4, translate3.m[14] = 0.25f;
    scale.m[0] = 2, scale.m[5] = -0.5f;
    rotate.m[0] = std::cos(angle), rotate.m[1] = -std::sin(angle);
    rotate.m[4] = std::sin(angle), rotate.m[5] = std::cos(angle);
    const Case cases[] = {
        {"translate2", [](Mat4& m) { mat4_translate2(m, 3, -4); }, translate2},
        {"translate3", [](Mat4& m) { mat4_translate3(m, 3, -4, 0.25f); }, translate3},
        {"scale2", [](Mat4& m) { mat4_scale2(m, 2, -0.5f); }, scale},
        {"rotate_z", [](Mat4& m) { mat4_rotate_z(m, 0.7f); }, rotate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mat4 m = scrambled();
        c.op(m);
        Mat4 want;
        mat4_mul(want, scrambled(), c.t);
        expect_near(m, want);
    }
}

TEST(Mat4, MultiplyMayWriteOverEitherOperand) {
    Mat4 a = scrambled(), b = mat4_identity();
    mat4_rotate_z(b, 1.1f);
    mat4_translate2(b, 5, 6);
    Mat4 want;
    mat4_mul(want, a, b);
    Mat4 x = a;
    mat4_mul(x, x, b);
    expect_near(x, want);
    Mat4 y = b;
    mat4_mul(y, a, y);
    expect_near(y, want);
    Mat4 id = mat4_identity();
    mat4_mul(x, id, a);
    expect_near(x, a);
}

TEST(Mat4, PositiveRotationTurnsClockwiseInAYUpWorld) {
    Mat4 m = mat4_identity();
    mat4_rotate_z(m, float(M_PI / 2));
    Vec4 v = apply(m, {1, 0, 0, 1});
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, -1, 1e-6);
}

// projection x T x S applied to the unit quad's corner (1, 1): scaled first,
// then moved, then projected.
TEST(Mat4, ChainsApplyTheLastOperationFirst) {
    Mat4 m;
    mat4_ortho(m, 0, 100, 0, 100, -1, 1);
    mat4_translate3(m, 10, 20, -0.85f);
    mat4_scale2(m, 30, 40);
    Vec4 corner = apply(m, {1, 1, 0, 1});
    EXPECT_NEAR(corner.x, (10 + 30) / 50.0f - 1, 1e-6);
    EXPECT_NEAR(corner.y, (20 + 40) / 50.0f - 1, 1e-6);
    EXPECT_NEAR(corner.z, 0.85f, 1e-6);
}
