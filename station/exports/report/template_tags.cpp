/*
 * Splits the text of a template cell into plain pieces and tags in one pass from left to right,
 * leaving the lookup of names to the caller. has_tags uses the same test for a complete tag, "<#"
 * with a ">" after it, so it is true exactly when split_tags would return a tag piece.
 */
#include "exports/report/template_tags.h"

namespace report {

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

bool has_tags(std::string_view text)
{
    const size_t open = text.find("<#");
    return open != std::string_view::npos && text.find('>', open + 2) != std::string_view::npos;
}

std::vector<TagPiece> split_tags(std::string_view text)
{
    std::vector<TagPiece> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find("<#", pos);
        const size_t close = open == std::string_view::npos ? open : text.find('>', open + 2);
        // An opening "<#" that is never closed is no error: the rest of the text, marker included,
        // becomes one plain piece.
        if (close == std::string_view::npos) {
            pieces.push_back({false, std::string(text.substr(pos)), {}, {}});
            break;
        }
        if (open > pos)
            pieces.push_back({false, std::string(text.substr(pos, open - pos)), {}, {}});
        TagPiece tag;
        tag.is_tag = true;
        tag.text = std::string(trimmed(text.substr(open + 2, close - open - 2)));
        // Only the first dot splits: "A.B.C" gives table "A" and field "B.C".
        const size_t dot = tag.text.find('.');
        if (dot != std::string::npos) {
            tag.table = std::string(trimmed(std::string_view(tag.text).substr(0, dot)));
            tag.field = std::string(trimmed(std::string_view(tag.text).substr(dot + 1)));
        }
        pieces.push_back(std::move(tag));
        pos = close + 1;
    }
    return pieces;
}

} // namespace report
