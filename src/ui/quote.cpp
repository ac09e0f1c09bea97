/*
 * Copies text in one pass, escaping as it goes and stopping before the destination overflows.
 */
#include "ui/quote.h"

bool quote_escape(char* destination, const char* text, size_t size) {
    if (size == 0) return false;
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        bool escape = *p == '"' || *p == '\\';
        // Counts backslash, character and terminator together, so a pair is never split.
        if (n + escape + 1 >= size) {
            destination[n] = '\0';
            return false;
        }
        if (escape) destination[n++] = '\\';
        destination[n++] = *p;
    }
    destination[n] = '\0';
    return true;
}
