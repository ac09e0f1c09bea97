#version 330 core
// Every quad, mesh and glyph: "mat" places the vertex, "texmat" moves the
// texture over it. The untransformed coordinate is passed on as well, for the
// picture mask, which is never moved.
layout(location = 0) in vec3 vpos;
layout(location = 1) in vec2 vtexcoord;

uniform mat4 mat;
uniform mat4 texmat;

out vec2 texcoord;
out vec2 maskcoord;

void main() {
    gl_Position = mat * vec4(vpos, 1.0);
    texcoord = (texmat * vec4(vtexcoord, 0.0, 1.0)).xy;
    maskcoord = vtexcoord;
}
