#version 330 core
// Textures hold premultiplied colour, and "col" is a premultiplied tint, so
// the product stays premultiplied for the (ONE, ONE_MINUS_SRC_ALPHA) blend.
// "solid" keeps only the texture's shape: its coverage filled with "col".
in vec2 texcoord;
in vec2 maskcoord;

uniform sampler2D tex0;  // unit 0 (the sampler's default)
uniform vec4 col;
uniform int solid;

out vec4 color;

void main() {
    vec4 texel = texture(tex0, texcoord);
    color = solid != 0 ? col * texel.a : texel * col;
}
