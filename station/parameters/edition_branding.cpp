/*
 * Builds one fixed table of branding values and hands out read-only rows of it by edition number.
 * A helper lambda fills the branded rows from positional arguments, the unbranded row is set field
 * by field, and values the lambda has no argument for are patched in afterwards. The lookup builds
 * the table at its first call, and later calls only index into it.
 */
#include "parameters/edition_branding.h"

namespace {

// Firm data of the editions. The firms, addresses, numbers and domains are
// invented for this build (".example" domains, "555" numbers).
std::array<EditionBranding, EDITION_COUNT> make_table()
{
    std::array<EditionBranding, EDITION_COUNT> t;
    // Writes straight into the table through the captured reference. Fields without an argument
    // keep their defaults: branded true, logos_hidden false, second_logo empty. The row number is
    // used as index unchecked, so it must stay within 0..8. Texts are read as Latin-1, one
    // character per byte; a UTF-8 umlaut would come out as two wrong characters.
    auto row = [&](int r, const char *name, std::uint32_t col, std::uint32_t tocol, WindowsColor fontcol,
                   WindowsColor fontcol2, std::uint32_t cellcolor, WindowsColor cellfontcolor, const char *about_logo,
                   const char *main_logo, const char *glyphs, std::array<const char *, 7> lines) {
        EditionBranding &e = t[size_t(r)];
        e.row = r;
        e.prg_name = QString::fromLatin1(name);
        e.advanced_string = QStringLiteral("Advanced");
        // The plain numbers are in $00BBGGRR order: 0x00065BBA is red 0xBA, green 0x5B, blue 0x06.
        e.col = WindowsColor{col};
        e.tocol = WindowsColor{tocol};
        e.fontcol = fontcol;
        e.fontcol2 = fontcol2;
        e.cellcolor = WindowsColor{cellcolor};
        e.cellfontcolor = cellfontcolor;
        e.about_logo = QString::fromLatin1(about_logo);
        e.main_logo = QString::fromLatin1(main_logo);
        // One suffix names both button glyphs, so "vq" needs the resources bd_vq and bu_vq.
        e.bd_resource = QStringLiteral("bd_") + QString::fromLatin1(glyphs);
        e.bu_resource = QStringLiteral("bu_") + QString::fromLatin1(glyphs);
        // The position in the list decides the about-box label. A list with fewer than seven
        // strings still compiles; its missing entries are null pointers and become null strings.
        for (size_t i = 0; i < lines.size(); ++i)
            e.about_lines[i] = QString::fromLatin1(lines[i]);
    };

    row(0, "Kestrix TT", 0x00065BBA, 0x00065BBA, clBlack, clWhite, 0x00065BBA, clWhite, "logo_vq_545", "logo_vq_200",
        "vq",
        {"(C) 2008-2024 Kestrix Sensorik GmbH", "Kestrix Sensorik GmbH", "Ahornweg 12", "99901 Feldmark, Germany",
         "Tel. +49 9990 555-100  Fax +49 9990 555-199", "www.kestrix.example", "info@kestrix.example"});
    row(1, "QDL-Station", 0x005F3500, 0x005F3500, clGray, clWhite, 0x005F3500, clWhite, "logo_qdl_545", "logo_qdl_200",
        "qdl",
        {"(C) 2011-2024 QDL Quality Data Lab Ltd.", "QDL Quality Data Lab Ltd.", "7 Foundry Lane",
         "Ashcombe AB1 2CD, United Kingdom", "Tel. +44 1632 555 010  Fax +44 1632 555 011", "www.qdl-station.example",
         "support@qdl-station.example"});
    row(2, "Sentrel Torque Analyzer", 0x00FFFFFF, 0x00FFFFFF, clGray, clBlack, 0x000000FF, clWhite,
        "logo_sentrel_545", "logo_sentrel_200", "sentrel",
        {"(C) 2014-2024 Sentrel Instruments Inc.", "Sentrel Instruments Inc.", "2400 Gauge Road, Suite 5",
         "Millbrook, OH 45999, USA", "Phone +1 555 0142  Fax +1 555 0143", "www.sentrel.example",
         "sales@sentrel.example"});

    // The edition without branding: only the header colours change.
    EditionBranding &plain = t[3];
    // Names, glyphs and about lines stay empty here and the cell colours stay at their default 0,
    // so a caller must check branded before applying them.
    plain.row = 3;
    plain.branded = false;
    plain.col = plain.tocol = plain.fontcol = plain.fontcol2 = WindowsColor{0x00000000};

    // The only row whose header gradient runs between two different colours.
    row(4, "Torque Analyzer", 0x00757575, 0x00242424, clWhite, clWhite, 0x00242424, clWhite, "", "", "zeph",
        {"(C) 2016-2024 Zephyr Torque Systems AB", "Zephyr Torque Systems AB", "Verkstadsgatan 3",
         "999 01 Norrvik, Sweden", "Tel. +46 999 555 20  Fax +46 999 555 21", "www.zephyr-torque.example",
         "info@zephyr-torque.example"});
    // Goes with the two empty logo names passed above.
    t[4].logos_hidden = true;
    row(5, "PM-LRV3", 0x008E6A00, 0x008E6A00, clWhite, clWhite, 0x008E6A00, clWhite, "logo_tellwick_545",
        "logo_tellwick_200", "zeph",
        {"(C) 2017-2024 Tellwick Pruefsysteme GmbH", "Tellwick Pruefsysteme GmbH", "Schraubenstrasse 40",
         "99902 Tellwick, Germany", "Tel. +49 9991 555-40  Fax +49 9991 555-41", "www.tellwick.example",
         "service@tellwick.example"});
    row(6, "Kestrix TT (VRL)", 0x002D0096, 0x002D0096, clWhite, clWhite, 0x002D0096, clWhite, "logo_vrl_545",
        "logo_vrl_200", "zeph",
        {"(C) 2019-2024 VRL Verbindungstechnik GmbH", "VRL Verbindungstechnik GmbH", "Nietenweg 8",
         "99903 Randfeld, Germany", "Tel. +49 9992 555-60  Fax +49 9992 555-61", "www.vrl-technik.example",
         "kontakt@vrl-technik.example"});
    row(7, "QDL-Station (Kalmer Edition)", 0x005F3500, 0x005F3500, clGray, clWhite, 0x005F3500, clWhite,
        "logo_qdl_545", "logo_qdl_200", "qdl",
        {"(C) 2020-2024 Kalmer Tools B.V.", "Kalmer Tools B.V.", "Moersleutelstraat 21",
         "9999 ZZ Kalmerdam, Netherlands", "Tel. +31 99 555 0170  Fax +31 99 555 0171", "www.kalmer-tools.example",
         "info@kalmer-tools.example"});
    // Otherwise this row shares colours, logos and glyphs with row 1.
    t[7].second_logo = QStringLiteral("logo_kalmer_200");
    row(8, "Kestrix TD", 0x00482314, 0x00482314, clGray, clWhite, 0x00482314, clWhite, "logo_orvanto_545",
        "logo_orvanto_200", "qdl",
        {"(C) 2022-2024 Orvanto Drive Systems S.r.l.", "Orvanto Drive Systems S.r.l.", "Via dei Bulloni 9",
         "99990 Orvanto (XX), Italy", "Tel. +39 0999 555 080  Fax +39 0999 555 081", "www.orvanto.example",
         "info@orvanto.example"});
    return t;
}

} // namespace

const EditionBranding &edition_branding(int vendor)
{
    // Initialised once, even with concurrent first calls; returned references stay valid until
    // static destruction at program exit.
    static const std::array<EditionBranding, EDITION_COUNT> table = make_table();
    // Must precede the cast: -1 as size_t would index far beyond the table.
    if (vendor < 0 || vendor >= EDITION_COUNT)
        vendor = 0;
    return table[size_t(vendor)];
}
