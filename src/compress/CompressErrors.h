#pragma once
// Errors raised while expanding a compressed block. Messages are part of the
// system's observable texts.

#include <stdexcept>
#include <string>
#include <string_view>

class ECompressError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class EUnrecognizedCompressionMethod : public ECompressError {
  public:
    using ECompressError::ECompressError;
    // "Unrecognized compression method: "<id>" in header"
    static EUnrecognizedCompressionMethod ForId(std::string_view id) {
        return EUnrecognizedCompressionMethod("Unrecognized compression method: \"" +
                                              std::string(id) + "\" in header");
    }
};

inline constexpr const char* kRleDisabledMessage = "RLE expansion disabled in this build";
inline constexpr const char* kLzhDisabledMessage = "LZH1 expansion disabled in this build";

class EInvalidHeaderArchiveType : public ECompressError {
  public:
    EInvalidHeaderArchiveType()
        : ECompressError("Expand can't handle caMulti archive type in compressed header") {}
};

class EBadChecksum : public ECompressError {
  public:
    EBadChecksum() : ECompressError("Bad checksum during expansion -- data may be invalid") {}
};

class ELZHBadDecodeTable : public ECompressError {
  public:
    ELZHBadDecodeTable() : ECompressError("Bad decode table in archive!") {}
};

// A block whose reserved header field is above 0.
class EReservedHeaderField : public ECompressError {
  public:
    EReservedHeaderField()
        : ECompressError("Compressed header has a nonzero reserved field; block refused") {}
};
