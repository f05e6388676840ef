/*
 * Turns text and numbers into XML for the parts of a workbook, and converts whole parts between
 * UTF-8 strings and pugixml trees. A tree from parse_part is searched with child_named, which
 * ignores namespace prefixes; prefix_of gives the prefix on its own. Both serialize functions
 * print through one writer into a string. The append functions only add to the end of `out`, so a
 * part can be built up in one buffer.
 */
#include "exports/report/xml_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace report {

namespace {

// Writes exactly four digits, so `code` must fit in 16 bits: 0x0D becomes "_x000D_".
void append_hex_escape(std::string &out, unsigned code)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "_x";
    out += digits[(code >> 12) & 0xF];
    out += digits[(code >> 8) & 0xF];
    out += digits[(code >> 4) & 0xF];
    out += digits[code & 0xF];
    out += '_';
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// pugixml may deliver its output in several chunks, so write appends; `out` must be set before
// printing.
struct StringWriter : pugi::xml_writer {
    std::string *out;
    void write(const void *data, size_t size) override { out->append(static_cast<const char *>(data), size); }
};

} // namespace

void append_cell_text(std::string &out, std::string_view s)
{
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '\t':
        case '\n': out += char(c); continue;
        case '_':
            // An escape takes seven characters, hence i + 6 < n. "_x0041_" becomes
            // "_x005F_x0041_"; only its first underscore is consumed here, so the closing one is
            // still tested as the start of another escape.
            if (i + 6 < n && s[i + 1] == 'x' && is_hex(s[i + 2]) && is_hex(s[i + 3]) && is_hex(s[i + 4])
                && is_hex(s[i + 5]) && s[i + 6] == '_')
                out += "_x005F";
            out += '_';
            continue;
        default: break;
        }
        // Carriage return ends up here too: written raw, an XML parser would read it back as a
        // line feed.
        if (c < 0x20) {
            append_hex_escape(out, c);
            continue;
        }
        // U+FFFE and U+FFFF are EF BF BE / EF BF BF in UTF-8.
        if (c == 0xEF && i + 2 < n && static_cast<unsigned char>(s[i + 1]) == 0xBF
            && (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
            append_hex_escape(out, static_cast<unsigned char>(s[i + 2]) == 0xBE ? 0xFFFE : 0xFFFF);
            i += 2;
            continue;
        }
        out += char(c);
    }
}

bool needs_space_preserve(std::string_view text)
{
    if (text.empty())
        return false;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return blank(text.front()) || blank(text.back());
}

void append_attribute_text(std::string &out, std::string_view s)
{
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

void append_number(std::string &out, double value)
{
    if (value == 0.0) {
        out += '0'; // no "-0"
        return;
    }
    char buf[32];
    // to_chars ignores the locale, so the decimal point stays ".". It writes no terminator, so
    // r.ptr marks the end.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

std::string_view local_name(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

pugi::xml_node child_named(pugi::xml_node parent, std::string_view local)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && local_name(c.name()) == local)
            return c;
    return {};
}

std::string prefix_of(pugi::xml_node node)
{
    const char *name = node.name();
    const char *colon = std::strchr(name, ':');
    // The + 1 keeps the colon: "x:row" gives "x:".
    return colon ? std::string(name, size_t(colon - name) + 1) : std::string();
}

std::string serialize(const pugi::xml_node &node)
{
    std::string out;
    StringWriter w;
    w.out = &out;
    node.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

std::string serialize_document(const pugi::xml_document &doc)
{
    std::string out;
    StringWriter w;
    w.out = &out;
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // Spreadsheet programs expect the standalone declaration the parts came with.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + out;
}

bool parse_part(pugi::xml_document &doc, const std::string &data)
{
    // Keeps a blank that is the whole content of an element, as in "<t> </t>", but drops
    // indentation between elements. Without parse_eol, line ends inside text stay as they are in
    // the file.
    const unsigned options = (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_eol;
    return bool(doc.load_buffer(data.data(), data.size(), options, pugi::encoding_utf8));
}

} // namespace report
