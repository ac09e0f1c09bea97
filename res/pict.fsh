#version 330 core
// Pictures and masked textures: unit 0 (the mask, or the picture itself)
// decides where something is drawn, unit 1 (the tiling texture, or the
// picture again) what. Mask pixels are either opaque or clear, so a half
// threshold keeps edges hard under any filtering.
in vec2 texcoord;
in vec2 maskcoord;

uniform sampler2D tex0;
uniform sampler2D tex1;

out vec4 color;

void main() {
    if (texture(tex0, maskcoord).a < 0.5) discard;
    color = texture(tex1, texcoord);
}
