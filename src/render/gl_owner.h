// GlOwned: a scope owner for one of the renderer's GL records (Texture,
// RenderTarget, VertexBuffer, ...), destroying it when the scope ends unless
// it was released. For code whose error paths would otherwise have to
// remember every object made so far.
#pragma once
#include <utility>

#include "render/gl_buffer.h"
#include "render/gl_program.h"
#include "render/gl_target.h"
#include "render/gl_texture.h"

template <typename T, void (*Destroy)(T&)>
class GlOwned {
public:
    GlOwned() = default;
    ~GlOwned() { Destroy(object_); }
    GlOwned(const GlOwned&) = delete;
    GlOwned& operator=(const GlOwned&) = delete;

    T& get() { return object_; }
    const T& get() const { return object_; }
    T* operator->() { return &object_; }
    // Hands the record over; the owner keeps an empty one.
    T release() { return std::exchange(object_, T{}); }

private:
    T object_{};
};

using OwnedTexture = GlOwned<Texture, texture_destroy>;
using OwnedRenderTarget = GlOwned<RenderTarget, render_target_destroy>;
using OwnedVertexBuffer = GlOwned<VertexBuffer, vertex_buffer_destroy>;
using OwnedIndexBuffer = GlOwned<IndexBuffer, index_buffer_destroy>;
using OwnedVertexArray = GlOwned<VertexArray, vertex_array_destroy>;
using OwnedProgram = GlOwned<ShaderProgram, program_destroy>;
