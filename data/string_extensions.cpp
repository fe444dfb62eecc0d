/*
 * Packs and unpacks text, compares and recognises version strings, tests whether text fits
 * Shift_JIS, and reads integers and colours. Compression deflates, encodes as Base64 and then
 * breaks the lines; DeCompression undoes these steps in reverse, so a change to one needs the
 * matching change in the other. ToInt and CompareVersion share ParseDecimal and so accept the same
 * numbers. No state is kept between calls.
 */
#include "data/string_extensions.h"

#include <iconv.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <vector>

#include "data/data_error.h"
#include "data/text_encryptor.h"
#include "engine/io/html_color.h"

namespace zelvint {
namespace {

// The result is a view into the caller's text, not a copy.
std::string_view TrimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The whole text must be one number once blanks are trimmed: " +12 " gives 12, while "", "12a" and
// "2147483648" (one above the 32-bit maximum) throw. The message quotes the text untrimmed.
int ParseDecimal(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    // from_chars does not take a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw FormatError("not a 32-bit decimal integer: \"" + std::string(text) + "\"");
    return v;
}

// Keeps empty pieces, so "1..2" gives "1", "" and "2", and empty text gives one empty piece.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) return out;
        start = p + 1;
    }
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Converts all of the input; nullopt when a character has no form in the target code page.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
    iconv_t raw = iconv_open(to, from);
    // iconv_open reports failure as -1, not null, so this test must come before the unique_ptr
    // takes the handle and would close it.
    if (raw == reinterpret_cast<iconv_t>(-1))
        throw DataError(std::string("no code page conversion ") + from + " -> " + to);
    std::unique_ptr<void, IconvCloser> cd(raw);
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    if (iconv(raw, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return std::nullopt;
    // A call without input writes any closing shift sequence the target encoding needs.
    if (iconv(raw, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

std::string StringExtensions::Compression(std::string_view text) {
    z_stream z{};
    // The negative window size means raw deflate, with no zlib header or checksum; inflateInit2 in
    // DeCompression must use the same value.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw DataError("deflate set-up failed");
    // deflateBound gives the largest possible result, which lets a single deflate call with
    // Z_FINISH complete the stream.
    std::string packed(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    int rc = deflate(&z, Z_FINISH);
    // Cuts the unused tail, which would otherwise be encoded as extra zero bytes.
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw DataError("deflate failed");
    std::string b64 = TextEncryptor::ToBase64(packed);
    std::string out;
    out.reserve(b64.size() + b64.size() / 38 + 2);
    for (size_t i = 0; i < b64.size(); i += 76) {
        // The break goes between lines only: 100 characters become 76, CR LF, then 24, with
        // nothing after the last.
        if (i) out += "\r\n";
        out.append(b64, i, 76);
    }
    return out;
}

std::string StringExtensions::DeCompression(std::string_view text) {
    std::string joined;
    joined.reserve(text.size());
    // Removes the line breaks that Compression put in, so the Base64 decoder gets one unbroken
    // run.
    for (char c : text)
        if (c != '\r' && c != '\n') joined += c;
    std::string packed = TextEncryptor::FromBase64(joined);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) throw DataError("inflate set-up failed");
    z.next_in = reinterpret_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    char buf[16384];
    int rc = Z_OK;
    // Each pass yields up to 16384 bytes. Input that ends early leaves the loop with a code other
    // than Z_STREAM_END and is refused below.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw FormatError("not a complete deflate stream");
    return out;
}

int StringExtensions::CompareVersion(std::string_view a, std::string_view b) {
    // Equal texts return before any parsing, so even two equal texts that are not versions give 0.
    if (a == b) return 0;
    auto pa = Split(a, '.');
    auto pb = Split(b, '.');
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        if (i >= pa.size()) return 1;
        if (i >= pb.size()) return -1;
        int x = ParseDecimal(pa[i]);
        int y = ParseDecimal(pb[i]);
        // Components compare as numbers, so "1.10" against "1.9" gives 1. The subtraction is done
        // in 64 bits because two int values can differ by more than an int holds; the clamp keeps
        // the sign.
        if (x != y) return static_cast<int>(std::clamp<int64_t>(int64_t(x) - y, INT32_MIN, INT32_MAX));
    }
    return 0;
}

bool StringExtensions::IsVersion(std::string_view text) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // A run of digits, ".", digits, ".", digits, anywhere.
    for (size_t i = 0; i < text.size(); ++i) {
        // Tries a match from every position: "v1.2.3" fails at "v" and matches from "1".
        size_t p = i;
        bool ok = true;
        for (int part = 0; part < 3 && ok; ++part) {
            if (part > 0) {
                if (p >= text.size() || text[p] != '.') ok = false;
                ++p;
            }
            size_t start = p;
            while (ok && p < text.size() && digit(text[p])) ++p;
            // A part without digits ends this attempt, as in "1..3".
            if (p == start) ok = false;
        }
        if (ok) return true;
    }
    return false;
}

bool StringExtensions::CheckPictograph(std::string_view text) {
    // Text passes only if it converts to Shift_JIS and comes back byte for byte the same; a failed
    // conversion either way, or a changed character, gives true.
    auto sjis = Convert("SHIFT_JIS", "UTF-8", text);
    if (!sjis) return true;
    auto back = Convert("UTF-8", "SHIFT_JIS", *sjis);
    return !back || *back != text;
}

engine::Color HtmlColorOr(std::string_view text, engine::Color fallback) {
    auto c = engine::ParseHtmlColor(text);
    return c ? engine::Color((*c)[0], (*c)[1], (*c)[2], (*c)[3]) : fallback;
}

engine::Color StringExtensions::ToColor(std::string_view text) { return HtmlColorOr(text, engine::Color(1, 0, 1, 1)); }

int StringExtensions::ToInt(std::string_view text) { return ParseDecimal(text); }

}  // namespace zelvint
