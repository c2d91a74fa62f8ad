#pragma once
// The language Korvane speaks: Russian where the user's locale is Russian, else English (the
// texts as written in the code, unchanged). Korvane's own translations are built in; Qt's
// (the standard buttons, the text fields' menus) come from the system's Qt translations.

#include <QLocale>
#include <QString>

namespace korvane {

// The language of the user's locale (LC_ALL, LC_MESSAGES, LANG, LANGUAGE) if Korvane speaks
// it, else English.
QLocale userLanguage();

// Loads the translations for `language`, replacing any loaded before, and installs them on
// the running QCoreApplication if there is one. English loads nothing. Returns whether
// Korvane's own translation for the language was found (always true for English).
bool loadTranslations(const QLocale& language);

// `source` in `context`, in the language loaded: through the application's translators
// where an application runs, else through the ones loadTranslations loaded (korvane-cli
// runs without a QCoreApplication).
QString translated(const char* context, const char* source);

}  // namespace korvane
