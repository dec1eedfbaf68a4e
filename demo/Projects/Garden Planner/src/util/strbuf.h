/*
 * Declares a heap-backed text buffer with its data, bytes used and bytes allocated.
 */
#ifndef GPLAN_STRBUF_H
#define GPLAN_STRBUF_H

#include <stddef.h>

struct strbuf {
    char *data;
    size_t len, cap;
};

void strbuf_init(struct strbuf *sb);
void strbuf_free(struct strbuf *sb);
int strbuf_append(struct strbuf *sb, const char *text);
int strbuf_printf(struct strbuf *sb, const char *format, ...);

#endif
