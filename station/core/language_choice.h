#pragma once

#include <QLocale>
#include <QString>

// The language file name (without ".lan") that the station chooses on its
// first start from the user's interface language: German as spoken in
// Austria, Germany, Liechtenstein, Luxembourg and Switzerland gives
// "Deutsch"; French as spoken in Belgium, Cameroon, Canada, Congo (DRC),
// Côte d'Ivoire, France, Luxembourg, Mali, Monaco, Morocco, Senegal,
// Switzerland and the Caribbean gives "Francais"; everything else "English".
// These are the regional variants the station has always recognised; other
// variants of German or French stay with English.
QString choose_language_from_locale(const QLocale &locale);

// The user's interface language as the platform reports it (the first of
// the user's preferred UI languages, else the system locale).
QLocale user_interface_locale();
