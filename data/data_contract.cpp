/*
 * Builds contract XML in a caller's string and turns such XML back into typed values. The header's
 * templates drive both directions: writing appends tags and escaped text piece by piece, while
 * reading starts at ReadRoot, which parses the text, checks the root and hands it to a callback as
 * an Element. From there members are looked up by local name and their text goes through the
 * number and boolean parsers. Text that breaks the expected form raises FormatError.
 */
#include "data/data_contract.h"

#include <charconv>

#include "data/data_error.h"

namespace zelvint::contract {
namespace {

// Cuts at the first colon, so a:int gives int. The result is a view into the argument and must not
// outlive it.
std::string_view LocalName(std::string_view qname) {
    size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// from_chars takes a minus but no plus sign, so one plus is dropped after trimming: " +42 " gives
// 42.
template <class I>
I ParseInteger(const std::string& text, std::string_view member) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    I v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // ec reports missing digits and values outside the range of I; the end test refuses a number
    // with something after it, such as 12x.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw FormatError("member " + std::string(member) + " is not an integer: \"" + text + "\"");
    return v;
}

// XML 1.0 allows tab, line feed, carriage return and everything from U+0020 up, except the
// surrogates and U+FFFE/U+FFFF. Returns the length of a valid UTF-8 sequence at s, or 0.
size_t ValidCharLength(std::string_view s) {
    auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) return (b >= 0x20 || b == '\t' || b == '\n' || b == '\r') ? 1 : 0;
    // Bytes 80 to BF only continue a sequence, and C0 and C1 could only begin overlong forms, so
    // none of them may lead.
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || n > 4 || s.size() < n || b > 0xF4) return 0;
    // Keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. E3 81 82 starts as 3
    // and ends as 0x3042.
    uint32_t cp = b & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest code point that needs each length: E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
    return n;
}

}  // namespace

// Quotes are not escaped, so the result suits element content, not attribute values. When this
// throws, out keeps what was appended before the bad character.
void AppendEscaped(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t n = ValidCharLength(text.substr(i));
        if (n == 0) throw FormatError("text holds a character that XML cannot carry");
        char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // XML parsers turn a literal carriage return into a line feed; a character reference
            // survives the round trip.
            case '\r': out += "&#xD;"; break;
            default: out.append(text.substr(i, n));
        }
        i += n;
    }
}

// The i prefix must be declared by an enclosing element; Write does so on the root.
void AppendNil(std::string& out, std::string_view name) {
    out += '<';
    out += name;
    out += " i:nil=\"true\"/>";
}

// extraAttributes is copied unescaped and must bring its own leading space.
void AppendOpen(std::string& out, std::string_view name, std::string_view extraAttributes) {
    out += '<';
    out += name;
    out += extraAttributes;
    out += '>';
}

void AppendClose(std::string& out, std::string_view name) {
    out += "</";
    out += name;
    out += '>';
}

// With duplicates the first one wins. ReadMembers leaves a field untouched when this finds
// nothing.
std::optional<Element> Element::Child(std::string_view localName) const {
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && LocalName(c.name()) == localName) return Element(c);
    return std::nullopt;
}

std::vector<Element> Element::Children(std::string_view localName) const {
    std::vector<Element> out;
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && LocalName(c.name()) == localName) out.emplace_back(c);
    return out;
}

// The attribute needs a prefix, but which one does not matter; the first match decides.
bool Element::IsNil() const {
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) {
        std::string_view name = a.name();
        if (name.find(':') != std::string_view::npos && LocalName(name) == "nil") {
            std::string_view v = Trim(a.value());
            return v == "true" || v == "1";
        }
    }
    return false;
}

// Joins the direct text and CDATA pieces and skips nested elements. An empty element gives "",
// which stays distinct from null because ReadValue asks IsNil first.
std::string Element::Text() const {
    std::string out;
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    return out;
}

int32_t ParseInt32(const std::string& text, std::string_view member) { return ParseInteger<int32_t>(text, member); }
int64_t ParseInt64(const std::string& text, std::string_view member) { return ParseInteger<int64_t>(text, member); }

bool ParseBool(const std::string& text, std::string_view member) {
    std::string_view s = Trim(text);
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0") return false;
    throw FormatError("member " + std::string(member) + " is not a boolean: \"" + text + "\"");
}

void ReadRoot(std::string_view xml, std::string_view contractName, const std::function<void(const Element&)>& read) {
    pugi::xml_document doc;
    // parse_ws_pcdata_single keeps whitespace that is an element's sole content, so a string of
    // blanks survives while indentation between elements is dropped.
    pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size(),
                                               pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!r) throw FormatError(std::string("malformed XML: ") + r.description());
    pugi::xml_node root = doc.document_element();
    if (!root) throw FormatError("XML without a root element");
    std::string_view qname = root.name();
    size_t colon = qname.find(':');
    // A root named x:GameData is looked up under xmlns:x, an unprefixed one under xmlns. A missing
    // declaration reads as empty and fails the comparison below.
    std::string nsAttr = colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(qname.substr(0, colon));
    std::string_view ns = root.attribute(nsAttr.c_str()).value();
    if (LocalName(qname) != contractName || ns != kContractNamespace)
        throw FormatError("the root element is not " + std::string(contractName) + " of the data-contract namespace");
    // The Element refers to nodes owned by doc, which is destroyed on return, so the callback must
    // not keep it.
    read(Element(root));
}

}  // namespace zelvint::contract
