/*
 * Picks the style index for date and time cells and adds a formatted copy to the styles document
 * when the cell's own style has the general format. load() enters one number format per cellXfs
 * element, and style_for() extends the document and the vector together, so a position in the
 * vector is also the style's index. saved() turns the edited document back into text.
 */
#include "exports/report/date_styles.h"

#include "exports/report/xml_text.h"

namespace report {

namespace {

// Built-in number formats every spreadsheet program knows by number.
constexpr int general_format = 0;
constexpr int date_format = 14;      // m/d/yyyy in the reader's locale
constexpr int time_format = 21;      // h:mm:ss
constexpr int date_time_format = 22; // m/d/yyyy h:mm

} // namespace

void DateStyles::load(const std::string *styles_part)
{
    loaded_ = false;
    if (!styles_part || !parse_part(doc_, *styles_part))
        return;
    cell_xfs_ = child_named(doc_.document_element(), "cellXfs");
    if (!cell_xfs_)
        return;
    // Only elements count towards the index; one without numFmtId is taken as general.
    for (pugi::xml_node xf = cell_xfs_.first_child(); xf; xf = xf.next_sibling())
        if (xf.type() == pugi::node_element)
            number_formats_.push_back(xf.attribute("numFmtId").as_int(general_format));
    loaded_ = true;
}

int DateStyles::style_for(int style, Value::Kind kind)
{
    // Without usable styles, or with an index out of range, the style is returned as it came.
    if (!loaded_ || style < 0 || style >= int(number_formats_.size()))
        return style;
    if (number_formats_[size_t(style)] != general_format)
        return style;
    // A kind other than date and time ends up with the date-and-time format.
    const int format = kind == Value::Kind::date ? date_format
                                                 : kind == Value::Kind::time ? time_format : date_time_format;
    const auto key = std::make_pair(style, format);
    const auto it = derived_.find(key);
    if (it != derived_.end())
        return it->second;
    pugi::xml_node source;
    int i = 0;
    for (pugi::xml_node xf = cell_xfs_.first_child(); xf; xf = xf.next_sibling()) {
        if (xf.type() != pugi::node_element)
            continue;
        if (i++ == style) {
            source = xf;
            break;
        }
    }
    // Appended at the end so that existing indices keep their meaning: with 5 formats the copy
    // gets index 5 and the count becomes 6.
    pugi::xml_node copy = cell_xfs_.append_copy(source);
    auto set_attr = [&copy](const char *name, const char *value) {
        pugi::xml_attribute a = copy.attribute(name);
        if (!a)
            a = copy.append_attribute(name);
        a.set_value(value);
    };
    set_attr("numFmtId", std::to_string(format).c_str());
    set_attr("applyNumberFormat", "1");
    const int index = int(number_formats_.size());
    number_formats_.push_back(format);
    cell_xfs_.attribute("count").set_value(index + 1);
    derived_[key] = index;
    changed_ = true;
    return index;
}

std::string DateStyles::saved() const { return serialize_document(doc_); }

} // namespace report
