/*
 * Wraps a copy of the input and an empty output in memory streams, then lets
 * TCompress::ExpandStream fill the output.
 */
#include "compress/ExpandString.h"

#include "compress/ByteStream.h"
#include "compress/TCompress.h"

std::string ExpandString(std::string_view data) {
    TMemoryStream source{std::string(data)};
    TMemoryStream dest;
    TCompress compress;
    compress.ExpandStream(dest, source);
    return dest.release();
}
