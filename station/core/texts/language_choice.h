#pragma once

#include <QLocale>
#include <QString>
#include <functional>

// Automatic choice of the program language, made once when the settings file
// names none ("-"). The choice is made on the Windows language number of the
// user's interface language, so every platform chooses alike.

// The Windows language number (LANGID) of a locale, for German and French;
// 0 for every other language, which the choice treats alike.
quint16 ui_language_number(const QLocale &locale);

// "Deutsch", "Francais" or "English" for a language number.
QString language_for_ui_language_number(quint16 number);

// The locale of the user's interface language (the first of the system's
// UI languages).
QLocale system_ui_locale();

// The language for `number`, or "English" when `language_file_exists` finds
// no file for it (English itself is not checked again).
QString automatic_program_language(quint16 number, const std::function<bool(const QString &)> &language_file_exists);

// The same for this system's interface language and language files.
QString automatic_program_language();
