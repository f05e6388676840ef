/*
 * Turns a locale into one of three language names by testing its language and territory together,
 * and picks the locale to test from the platform's settings. Neither function keeps state or calls
 * the other; the locale one returns suits the other's argument.
 */
#include "core/language_choice.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace {

constexpr std::array german_territories{QLocale::Austria, QLocale::Germany, QLocale::Liechtenstein,
                                        QLocale::Luxembourg, QLocale::Switzerland};

// The Caribbean group has no single territory code; its French-speaking
// members stand for it.
constexpr std::array french_territories{
    QLocale::Belgium,    QLocale::Cameroon,  QLocale::Canada,     QLocale::CongoKinshasa, QLocale::IvoryCoast,
    QLocale::France,     QLocale::Luxembourg, QLocale::Mali,      QLocale::Monaco,        QLocale::Morocco,
    QLocale::Senegal,    QLocale::Switzerland, QLocale::Haiti,    QLocale::Martinique,    QLocale::Guadeloupe,
    QLocale::SaintBarthelemy, QLocale::SaintMartin};

template <typename Table> bool contains(const Table &table, QLocale::Territory t)
{
    return std::find(table.begin(), table.end(), t) != table.end();
}

} // namespace

QString choose_language_from_locale(const QLocale &locale)
{
    const QLocale::Territory territory = locale.territory();
    // Luxembourg and Switzerland stand in both tables, so the language must match as well: de_CH
    // gives "Deutsch" and fr_CH "Francais", while de_BE falls through to "English".
    if (locale.language() == QLocale::German && contains(german_territories, territory))
        return QStringLiteral("Deutsch");
    if (locale.language() == QLocale::French && contains(french_territories, territory))
        return QStringLiteral("Francais");
    return QStringLiteral("English");
}

QLocale user_interface_locale()
{
    const QLocale system = QLocale::system();
    const QStringList ui = system.uiLanguages();
    if (!ui.isEmpty()) {
        const QLocale first(ui.first());
        // QLocale turns a name it cannot interpret into the C locale, so that result counts as no
        // answer and the system locale is used.
        if (first.language() != QLocale::C)
            return first;
    }
    return system;
}
