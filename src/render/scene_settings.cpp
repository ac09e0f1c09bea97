/*
 * Builds one shared record of default settings by walking the cvar table and writing each row's
 * default at that row's byte offset.
 */
#include "render/scene_settings.h"

#include <cstring>

#include "console/cvar.h"
#include "console/cvar_table.h"

namespace {

void fill_defaults(CvarValues* v) {
    // Zeroing comes first because strings are copied without their terminator and rows of other
    // types are not written at all.
    std::memset(v, 0, sizeof *v);
    auto* base = reinterpret_cast<unsigned char*>(v);
    for (const CvarRow& row : cvar_table_rows()) {
        void* field = base + row.offset;
        switch (row.type) {
            // A bool cvar occupies a whole int in the record, so both types are written alike.
            case CVAR_BOOL:
            case CVAR_INT:
                *static_cast<int*>(field) = row.default_int;
                break;
            case CVAR_FLOAT:
                *static_cast<float*>(field) = row.default_float;
                break;
            case CVAR_COLOR:
                color_from_rgba(static_cast<float*>(field), row.default_color);
                break;
            case CVAR_STRING:
                if (row.default_text) {
                    std::memcpy(field, row.default_text, strnlen(row.default_text, size_t(row.max_int)));
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace

// The record is static, so the reference stays valid and later calls return the same one.
const CvarValues& cvar_defaults() {
    static CvarValues values;
    static bool filled = false;
    if (!filled) {
        fill_defaults(&values);
        filled = true;
    }
    return values;
}
