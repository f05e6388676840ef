#pragma once

#include <QString>
#include <array>
#include <cstdint>

// A colour in the Windows byte order $00BBGGRR: red in the lowest byte, then
// green, then blue. The branding values are written in this form, so they are
// kept as such and only turned into red/green/blue where a window needs them.
struct WindowsColor {
    std::uint32_t value = 0;

    constexpr int red() const { return int(value & 0xFFu); }
    constexpr int green() const { return int((value >> 8) & 0xFFu); }
    constexpr int blue() const { return int((value >> 16) & 0xFFu); }
    constexpr bool operator==(const WindowsColor &) const = default;
};

inline constexpr WindowsColor clBlack{0x00000000};
inline constexpr WindowsColor clWhite{0x00FFFFFF};
inline constexpr WindowsColor clGray{0x00808080};
inline constexpr WindowsColor clRed{0x000000FF};

// One edition of the station: what set_color applies for an edition number.
struct EditionBranding {
    int row = 0;
    // False for the edition without branding: it changes only the four header
    // colours (col, tocol, fontcol, fontcol2) and leaves names, grid colours,
    // glyphs, logos and about lines as they were.
    bool branded = true;
    QString prg_name;
    QString advanced_string;
    WindowsColor col;      // header gradient start
    WindowsColor tocol;    // header gradient end
    WindowsColor fontcol;  // caption labels of the sensor data
    WindowsColor fontcol2; // sensor data values
    WindowsColor cellcolor;
    WindowsColor cellfontcolor;
    bool logos_hidden = false; // about-box and main-window logo made invisible
    QString about_logo;        // large logo resource, about box
    QString main_logo;         // small logo resource, main window Image1
    QString second_logo;       // small logo resource for Image2, empty for none
    QString bd_resource;       // glyph of the parameter down buttons
    QString bu_resource;       // glyph of the parameter up buttons
    // About-box lines xLabel2..xLabel8: notice with year and firm, firm name,
    // street, postcode with town and country, telephone and fax, web, e-mail.
    std::array<QString, 7> about_lines;
};

inline constexpr int EDITION_COUNT = 9;

// The row of edition `vendor`; any number outside 0..8 gives row 0.
const EditionBranding &edition_branding(int vendor);
