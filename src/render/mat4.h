// 4x4 float matrices for the 2D drawing: column-major (element
// [column * 4 + row]), the layout GL takes untransposed. Every operation but
// mat4_ortho and mat4_mul post-multiplies, M = M x T, so a chain of calls
// reads outermost first: projection, then placement, then the quad's scale.
#pragma once

struct Mat4 {
    float m[16];
};

void mat4_identity(Mat4& m);
Mat4 mat4_identity();
// out = a x b; out may be a or b.
void mat4_mul(Mat4& out, const Mat4& a, const Mat4& b);
// Sets m to the orthographic projection of the box onto -1..1.
void mat4_ortho(Mat4& m, float left, float right, float bottom, float top, float near_plane,
                float far_plane);
void mat4_translate2(Mat4& m, float x, float y);
void mat4_translate3(Mat4& m, float x, float y, float z);
void mat4_scale2(Mat4& m, float sx, float sy);
// A positive angle turns clockwise in a y-up space.
void mat4_rotate_z(Mat4& m, float angle);
