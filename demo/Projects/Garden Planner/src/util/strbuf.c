/*
 * A growable, NUL-terminated text buffer. Append and printf first reserve room and then write in
 * place, and `len` counts the bytes before the terminator. strbuf_init must come first;
 * strbuf_free releases the memory and re-initialises, so the buffer can be used again.
 */
#include "strbuf.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void strbuf_init(struct strbuf *sb) { sb->data = 0, sb->len = sb->cap = 0; }

void strbuf_free(struct strbuf *sb)
{
    free(sb->data);
    strbuf_init(sb);
}

static int reserve(struct strbuf *sb, size_t extra)
{
    /* The +1 leaves room for the terminating NUL. */
    if (sb->len + extra + 1 <= sb->cap)
        return 0;
    /* Capacity starts at 64 and doubles. With len 60, adding 10 needs 71 bytes, so it grows to
       128. */
    size_t cap = sb->cap ? sb->cap : 64;
    while (cap < sb->len + extra + 1)
        cap *= 2;
    char *data = realloc(sb->data, cap);
    if (!data)
        return -1;
    sb->data = data;
    sb->cap = cap;
    return 0;
}

int strbuf_append(struct strbuf *sb, const char *text)
{
    size_t n = strlen(text);
    if (reserve(sb, n))
        return -1;
    memcpy(sb->data + sb->len, text, n + 1);
    sb->len += n;
    return 0;
}

int strbuf_printf(struct strbuf *sb, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    /* A null, zero-size call only measures the output. The va_list is restarted for the real
       write. */
    int n = vsnprintf(0, 0, format, ap);
    va_end(ap);
    if (n < 0 || reserve(sb, (size_t)n))
        return -1;
    va_start(ap, format);
    vsnprintf(sb->data + sb->len, (size_t)n + 1, format, ap);
    va_end(ap);
    sb->len += (size_t)n;
    return 0;
}
