/*
 * Picks the language from the user's locale, loads its translators into one shared list and looks
 * texts up in them. The list owns the translators; a running application only borrows them. Where
 * an application is used, it must exist before loadTranslations runs, since lookups then go
 * through it and not the list.
 */
#include "l10n/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <vector>

namespace korvane {
namespace {

// The translators loaded, Korvane's own first: the one process-wide set.
std::vector<std::unique_ptr<QTranslator>>& loaded() {
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

}  // namespace

QLocale userLanguage() {
    // QLocale::system() reads LC_ALL, LC_MESSAGES and LANG; its UI languages add LANGUAGE.
    for (const QString& name : QLocale::system().uiLanguages()) {
        if (QLocale(name).language() == QLocale::Russian) {
            return QLocale(QLocale::Russian, QLocale::Russia);
        }
        // A "C" entry does not end the search, but another language does: "C", "ru" gives Russian;
        // "de", "ru" gives English.
        if (QLocale(name).language() != QLocale::C) {
            break;
        }
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

bool loadTranslations(const QLocale& language) {
    for (const auto& translator : loaded()) {
        QCoreApplication::removeTranslator(translator.get());
    }
    loaded().clear();
    // Tested after the old set is dropped, so switching from Russian to English leaves no Russian
    // texts.
    if (language.language() == QLocale::English || language.language() == QLocale::C) {
        return true;
    }
    auto own = std::make_unique<QTranslator>();
    const bool found =
        own->load(language, QStringLiteral("korvane"), QStringLiteral("_"), QStringLiteral(":/i18n"));
    if (found) {
        loaded().push_back(std::move(own));
    }
    // Qt's own, where the system has them (qt6-translations-l10n).
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        loaded().push_back(std::move(qt));
    }
    if (QCoreApplication::instance() != nullptr) {
        // The application asks the translator installed last first, so Qt's precedes Korvane's,
        // the reverse of the loop in translated().
        for (const auto& translator : loaded()) {
            QCoreApplication::installTranslator(translator.get());
        }
    }
    return found;
}

QString translated(const char* context, const char* source) {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::translate(context, source);
    }
    for (const auto& translator : loaded()) {
        QString text = translator->translate(context, source);
        // Null means this translator lacks the text, so the next is asked.
        if (!text.isNull()) {
            return text;
        }
    }
    return QString::fromUtf8(source);
}

}  // namespace korvane
