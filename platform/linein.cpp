// linein.cpp: bounded line reading (see linein.h).
#include "platform/linein.h"

int li_getline(FILE *f, std::string *s, size_t max, int *binary) {
    s->clear();
    if (binary) *binary = 0;
    int c, any = 0;
    while ((c = getc_unlocked(f)) != EOF) {
        // Set before the newline test, so an empty line returns 1.
        any = 1;
        if (c == '\n') break;
        if (c == 0) {
            if (binary) *binary = 1;
            continue;
        }
        // A line of exactly max bytes still passes; the byte beyond it is consumed and lost.
        if (s->size() >= max) return -1;
        *s += (char)c;
    }
    if (!s->empty() && s->back() == '\r') s->pop_back();
    return any;
}

void li_strip_bom(std::string *s) {
    // A string under three bytes compares unequal and stays.
    if (s->compare(0, 3, "\xEF\xBB\xBF") == 0) s->erase(0, 3);
}
