/*
 * Turns the user's locale into a program language in two steps: language and territory give a
 * Windows language number, and fixed lists map that number to a language name. The name holds only
 * if a language file is found for it; otherwise the result is English. No state is kept between
 * calls, so each step can be used on its own with a chosen input.
 */
#include "core/texts/language_choice.h"

#include "core/texts/language_locations.h"

#include <QStringList>

namespace {
struct TerritoryNumber {
    QLocale::Territory territory;
    quint16 number;
};

// One table per language, because a territory can stand in both: Switzerland is 0x0807 for German
// and 0x100C for French.
constexpr TerritoryNumber german_numbers[] = {
    {QLocale::Germany, 0x0407},     {QLocale::Switzerland, 0x0807}, {QLocale::Austria, 0x0C07},
    {QLocale::Luxembourg, 0x1007},  {QLocale::Liechtenstein, 0x1407},
};

constexpr TerritoryNumber french_numbers[] = {
    {QLocale::France, 0x040C},      {QLocale::Belgium, 0x080C},     {QLocale::Canada, 0x0C0C},
    {QLocale::Switzerland, 0x100C}, {QLocale::Luxembourg, 0x140C},  {QLocale::Monaco, 0x180C},
    {QLocale::Reunion, 0x200C},     {QLocale::CongoKinshasa, 0x240C}, {QLocale::Senegal, 0x280C},
    {QLocale::Cameroon, 0x2C0C},    {QLocale::IvoryCoast, 0x300C},  {QLocale::Mali, 0x340C},
    {QLocale::Morocco, 0x380C},     {QLocale::Haiti, 0x3C0C},
};

template <size_t N>
quint16 number_for(const TerritoryNumber (&table)[N], QLocale::Territory territory, quint16 main_number)
{
    for (const TerritoryNumber &entry : table) {
        if (entry.territory == territory)
            return entry.number;
    }
    // Windows offers its interface in the main variant of a language only;
    // a territory without its own number shows that one.
    return main_number;
}

// The same kind of number in decimal: 3079 is 0x0C07, German in Austria, and 1036 is 0x040C,
// French in France.
constexpr quint16 german_choice[] = {3079, 1031, 5127, 4103, 2055};
constexpr quint16 french_choice[] = {2060, 11276, 3084, 9228, 12300, 1036, 5132,
                                     13324, 6156, 14348, 10252, 4108, 7180};

template <size_t N>
bool contains(const quint16 (&list)[N], quint16 number)
{
    for (quint16 n : list) {
        if (n == number)
            return true;
    }
    return false;
}
} // namespace

quint16 ui_language_number(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::German:
        return number_for(german_numbers, locale.territory(), 0x0407);
    case QLocale::French:
        return number_for(french_numbers, locale.territory(), 0x040C);
    default:
        return 0;
    }
}

QString language_for_ui_language_number(quint16 number)
{
    if (contains(german_choice, number))
        return QStringLiteral("Deutsch");
    if (contains(french_choice, number))
        return QStringLiteral("Francais");
    return QStringLiteral("English");
}

QLocale system_ui_locale()
{
    // first() needs a non-empty list, so the system locale itself stands in when no UI language is
    // reported.
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QLocale::system() : QLocale(languages.first());
}

QString automatic_program_language(quint16 number, const std::function<bool(const QString &)> &language_file_exists)
{
    // Number 1031 gives "Deutsch"; without a file for it, or with an empty `language_file_exists`,
    // the result is "English".
    const QString language = language_for_ui_language_number(number);
    if (language_file_exists && language_file_exists(language))
        return language;
    return QStringLiteral("English");
}

QString automatic_program_language()
{
    return automatic_program_language(ui_language_number(system_ui_locale()),
                                      [](const QString &language) { return !find_language_file(language).isEmpty(); });
}
