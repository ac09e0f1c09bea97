#version 330 core
// The edge mask is opaque above the piece's contour and clear below it: the
// grass texture fills the clear part, and the piece picture is laid over it.
in vec2 piececoord;
in vec2 fillcoord;

uniform sampler2D tex0;  // edge mask
uniform sampler2D tex1;  // grass texture (tiles)
uniform sampler2D tex2;  // piece picture

out vec4 color;

void main() {
    vec4 piece = texture(tex2, piececoord);
    float below = 1.0 - texture(tex0, piececoord).a;
    vec4 fill = texture(tex1, fillcoord) * below;
    color = piece + fill * (1.0 - piece.a);
}
