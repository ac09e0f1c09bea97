// The texture record and its operations (see gl_texture.h).
#pragma once
#include "render/gl_texture.h"
