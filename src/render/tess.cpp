/*
 * Feeds the level's non-grass polygons to GLU as contours of one polygon and collects the
 * resulting primitives through callbacks. A TessRun travels as the user pointer and carries the
 * output, the first memory error and storage for vertices GLU adds at crossings. Tessellator
 * errors are only logged and counted, while a memory error stops further output and is returned
 * once GLU has finished.
 */
#include "render/tess.h"

#include <GL/glu.h>

#include <cstdlib>

#include "base/log.h"
#include "sim/level_file.h"

namespace {

struct TessRun {
    LevelTriangulation* out;
    // GLU is given pointers into this pool, so the storage must not move during a run; a growing
    // array could not take its place.
    double pool[TESS_COMBINE_POOL][3];
    int pool_used = 0;
    ErrorCode err = ERR_OK;  // sticky: memory ran out in a callback
};

void GLAPIENTRY on_begin(GLenum type, void* user) {
    auto* run = static_cast<TessRun*>(user);
    if (run->err > 0) return;
    // A group starts at the current end of the points with count 0. on_vertex then raises the
    // count of the last group, so each group's points are contiguous.
    const TessGroup g{uint32_t(type), run->out->points.size(), 0};
    if (run->out->groups.push(g) > 0) run->err = ERR_MEMORY;
}

void GLAPIENTRY on_vertex(void* vertex, void* user) {
    auto* run = static_cast<TessRun*>(user);
    // A crossing the pool could not take has no vertex record.
    if (run->err > 0 || run->out->groups.empty() || !vertex) return;
    const auto* v = static_cast<const double*>(vertex);
    const TessPoint p{float(v[0]), float(v[1])};
    if (run->out->points.push(p) > 0) {
        run->err = ERR_MEMORY;
        return;
    }
    run->out->groups.back().count++;
}

void GLAPIENTRY on_combine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weights*/[4], void** out,
                           void* user) {
    auto* run = static_cast<TessRun*>(user);
    if (run->pool_used >= TESS_COMBINE_POOL) {
        *out = nullptr;
        return;
    }
    double* v = run->pool[run->pool_used++];
    // GLU later passes this record to on_vertex as a vertex, so the coordinates are copied into
    // storage that lasts for the run.
    v[0] = coords[0];
    v[1] = coords[1];
    v[2] = coords[2];
    run->out->combined = run->pool_used;
    *out = v;
}

void GLAPIENTRY on_error(GLenum code, void* user) {
    auto* run = static_cast<TessRun*>(user);
    run->out->errors++;
    log_error("%s", reinterpret_cast<const char*>(gluErrorString(code)));
}

// Empty groups (a begin with no vertices after an error) are dropped.
void drop_empty_groups(LevelTriangulation* t) {
    // Compacts in place, as the write index never passes the read position. A dropped group has no
    // points, so the `first` of the others stays valid.
    uint64_t kept = 0;
    for (const TessGroup& g : t->groups)
        if (g.count > 0) t->groups[kept++] = g;
    t->groups.truncate(kept);
}

}  // namespace

ErrorCode triangulation_init(LevelTriangulation* t) {
    *t = LevelTriangulation{};
    ErrorCode err = t->groups.init(16);
    if (err <= 0) err = t->points.init(64);
    if (err > 0) triangulation_free(t);
    return err;
}

void triangulation_free(LevelTriangulation* t) {
    t->groups.free();
    t->points.free();
    t->combined = 0;
    t->errors = 0;
}

uint64_t tess_group_triangles(const TessGroup& g) {
    // Nine points as GL_TRIANGLES make 3 triangles, and five in a fan or strip also make 3. The
    // guard on small counts keeps the unsigned subtraction from wrapping.
    if (g.primitive == GL_TRIANGLES) return g.count / 3;
    return g.count >= 3 ? g.count - 2 : 0;
}

ErrorCode level_triangulate(const LevelFile& level, LevelTriangulation* t) {
    t->groups.clear();
    t->points.clear();
    t->combined = 0;
    t->errors = 0;

    // GLU keeps pointers to the coordinates until the polygon ends.
    uint64_t vertices = 0;
    // Counting first gives the coordinate buffer its final size, so it need not be moved while GLU
    // holds pointers into it.
    for (uint64_t i = 0; i < level_polygon_count(level); ++i) {
        const LevelPolygon& p = *level_polygon(level, i);
        if (!p.grass) vertices += polygon_vertex_count(p);
    }
    // malloc(0) may return null, which would make a level without vertices look like a memory
    // failure.
    auto* coords = static_cast<double*>(std::malloc(sizeof(double) * 3 * (vertices ? vertices : 1)));
    auto* run = static_cast<TessRun*>(std::malloc(sizeof(TessRun)));
    GLUtesselator* tess = coords && run ? gluNewTess() : nullptr;
    if (!tess) {
        const bool memory = !coords || !run;
        std::free(coords);
        std::free(run);
        return memory ? ERR_MEMORY : ERR_SYSTEM;
    }
    // malloc runs no member initialisers, so the fields the callbacks read are set by hand. Pool
    // entries are written before they are handed out.
    run->out = t;
    run->pool_used = 0;
    run->err = ERR_OK;

    // A square inside another square lies within two contours, an even number, so it is left out
    // and the result is a ring.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    // The vertices all have z 0, so the normal is known and GLU need not work it out from them.
    gluTessNormal(tess, 0, 0, 1);
    using Callback = void(GLAPIENTRY*)();
    // The _DATA variants pass on the pointer given to gluTessBeginPolygon, which is how each
    // callback reaches the run.
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(on_begin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(on_vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(on_combine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(on_error));

    gluTessBeginPolygon(tess, run);
    uint64_t n = 0;
    for (uint64_t i = 0; i < level_polygon_count(level); ++i) {
        const LevelPolygon& p = *level_polygon(level, i);
        if (p.grass) continue;
        gluTessBeginContour(tess);
        for (uint64_t k = 0; k < polygon_vertex_count(p); ++k) {
            const FixedVec2 v = *polygon_vertex(p, k);
            double* c = coords + 3 * n++;
            c[0] = fixed_to_double(v.x);
            c[1] = fixed_to_double(v.y);
            c[2] = 0;
            // The first c is the position and the second is the data handed to on_vertex. Level
            // vertices and pool vertices thus look alike there: three doubles.
            gluTessVertex(tess, c, c);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // GLU is done with both buffers only now. The error is copied out before the run is freed, and
    // groups gathered before a memory error stay in t.
    const ErrorCode err = run->err;
    std::free(run);
    std::free(coords);
    drop_empty_groups(t);
    return err;
}
