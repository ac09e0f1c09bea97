#version 330 core
// Grass pieces: "texmat" maps the quad onto the piece picture and its edge
// mask, "texmat2" onto the tiling grass texture anchored to the world.
layout(location = 0) in vec3 vpos;
layout(location = 1) in vec2 vtexcoord;

uniform mat4 mat;
uniform mat4 texmat;
uniform mat4 texmat2;

out vec2 piececoord;
out vec2 fillcoord;

void main() {
    gl_Position = mat * vec4(vpos, 1.0);
    piececoord = (texmat * vec4(vtexcoord, 0.0, 1.0)).xy;
    fillcoord = (texmat2 * vec4(vtexcoord, 0.0, 1.0)).xy;
}
