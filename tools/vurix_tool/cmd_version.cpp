// vurix-tool version: the program's name and version, so scripts can tell
// which build they talk to.
#include "base/version.h"
#include "json.h"
#include "tool_commands.h"

int tool_version(int argc, char**) {
    if (argc != 1) return tool_usage_error("version");
    JsonWriter w;
    json_begin_object(&w);
    json_field_string(&w, "name", VURIX_NAME);
    json_field_string(&w, "version", VURIX_VERSION);
    json_end_object(&w);
    return json_print(w) ? TOOL_OK : TOOL_FAILED;
}
