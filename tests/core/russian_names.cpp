#include "tests/core/russian_names.h"

#include "core/text.h"

namespace korvane::testing {

const std::vector<std::u32string>& russianFileNames() {
    static const std::vector<std::u32string> names = {
        U"Привет.txt",
        U"Отчёт за 2019 год.docx",
        U"Договор аренды квартиры.pdf",
        U"фото с моря.jpg",
        U"СЧЁТ-ФАКТУРА №15.xlsx",
        U"Резюме Иванова.doc",
        U"Свадьба Маши и Пети 2014",
        U"Мама.jpg",
        U"Кот.png",
        U"дом.txt",
        U"Лето.mp3",
        U"Зима 2010.avi",
        U"Список литературы.docx",
        U"Курсовая работа по истории.doc",
        U"Презентация_проекта_v2.pptx",
        U"Новая папка",
        U"Без названия.txt",
        U"ПРИКАЗ О НАЗНАЧЕНИИ.pdf",
        U"Письмо директору.rtf",
        U"чертёж детали 3.dwg",
        U"Расписание занятий на неделю.xls",
        U"Объявление.txt",
        U"Смета на ремонт кухни.xlsx",
        U"Выписка из банка март.pdf",
        U"Ёлка.jpg",
        U"Щенок и котёнок.mp4",
        U"Инструкция по эксплуатации.pdf",
        U"Сказка о рыбаке и рыбке.fb2",
        U"Песня.mp3",
        U"01 - Группа крови.mp3",
        U"Документы на машину.zip",
        U"Мир.doc",
        U"Юля.jpg",
        U"Счёт.pdf",
        U"Москва 2008 (12).jpg",
        U"Доклад по физике.ppt",
        U"Заявление на отпуск.doc",
        U"Телефоны.txt",
        U"Ключ.txt",
        U"Отпуск в Крыму 2015",
        U"ИТОГИ ГОДА.xlsx",
        U"Весна.jpg",
        U"Анкета сотрудника.docx",
        U"Лекция 5. Интегралы.pdf",
        U"Рецепт борща.txt",
        U"Дача.jpg",
        U"Урок.avi",
        U"Сон.txt",
        U"лес",
        U"ДОМ",
        U"IMG_0042 Катя.jpg",
        U"Новый текстовый документ (2).txt",
        // Capitals inside words: brands, acronyms joined to words.
        U"МегаФон счёт.pdf",
        U"ВКонтакте.txt",
        U"ГАЗель 2010.jpg",
        U"ЖКХсервис.doc",
        U"КузнецкСистемс",
        // Caps Lock left on.
        U"оТЧЕТ.xls",
        // Names that the swap of Windows-1251 and KOI8-R leaves Russian letters.
        U"сфера.txt",
        U"ОТЧЕТ БОБЫЛЕВ.doc",
        U"резюме.doc",
        U"чек.pdf",
        U"СМС",
        // Names whose CP866 bytes are valid UTF-8 too.
        U"сон.txt",
        U"рад",
    };
    return names;
}

const std::vector<std::vector<std::u32string>>& shortRussianWords() {
    static const std::vector<std::vector<std::u32string>> words = {
        {},
        {U"я", U"а", U"ж", U"ф", U"ю", U"щ"},
        {U"мы", U"он", U"да", U"ёж", U"юг", U"ум", U"ад", U"яд", U"ил", U"ус", U"щи", U"ля"},
        {U"кот", U"дом", U"мир", U"сон", U"лес", U"сыр", U"чай", U"сад", U"бал", U"нос", U"мяч", U"дуб"},
        {U"мама", U"лето", U"зима", U"ключ", U"дача", U"урок", U"река", U"рыба", U"луна", U"игра", U"поле",
         U"ёлка"},
        {U"песня", U"весна", U"книга", U"город", U"школа", U"осень", U"завод", U"обзор", U"доска", U"улица",
         U"фильм", U"отчёт"},
        {U"привет", U"москва", U"работа", U"письмо", U"деньги", U"неделя", U"погода", U"дорога", U"машина",
         U"музыка", U"память", U"задача"},
    };
    return words;
}

const std::vector<Writing>& everyWriting() {
    static const std::vector<Writing> writings = [] {
        std::vector<Writing> all = {{Encoding::Windows1251, Encoding::Utf8},
                                    {Encoding::Koi8R, Encoding::Utf8},
                                    {Encoding::Cp866, Encoding::Utf8}};
        const Encoding written[] = {Encoding::Utf8, Encoding::Windows1251, Encoding::Cp866, Encoding::Koi8R};
        const Encoding through[] = {Encoding::Windows1251, Encoding::Cp866, Encoding::Koi8R,
                                    Encoding::Cp437,       Encoding::Cp850, Encoding::Latin1,
                                    Encoding::Windows1252};
        for (const Encoding w : written) {
            for (const Encoding t : through) {
                if (w != t) {
                    all.push_back({w, t});
                }
            }
        }
        return all;
    }();
    return writings;
}

std::string describe(Writing writing) {
    if (writing.through == Encoding::Utf8) {
        return std::string(encodingName(writing.written));
    }
    return std::string(encodingName(writing.written)) + " garbled through " +
           std::string(encodingName(writing.through));
}

std::optional<std::string> write(const std::u32string& text, Writing writing) {
    std::optional<std::string> bytes =
        writing.written == Encoding::Utf8 ? toUtf8(text) : codePage(writing.written).toBytes(text);
    if (!bytes) {
        return std::nullopt;
    }
    if (writing.through == Encoding::Utf8) {
        return bytes;
    }
    std::u32string garbled;
    codePage(writing.through).appendText(garbled, *bytes);
    return toUtf8(garbled);
}

namespace {

// Words of one language, combined two at a time with a few ways of writing file names.
void addNames(std::vector<std::string>& names, const std::vector<std::string>& words) {
    const char* extensions[] = {".txt", ".docx", ".pdf", ".jpg", ".mp3", ""};
    std::size_t n = 0;
    for (const std::string& first : words) {
        for (const std::string& second : words) {
            if (first == second) {
                continue;
            }
            const char* extension = extensions[n % std::size(extensions)];
            switch (n % 4) {
                case 0:
                    names.push_back(first + " " + second + extension);
                    break;
                case 1:
                    names.push_back(first + "_" + second + "_" + std::to_string(2000 + n % 25) + extension);
                    break;
                case 2:
                    names.push_back(first + extension);
                    break;
                default:
                    names.push_back(std::to_string(n % 12 + 1) + ". " + first + " - " + second + extension);
                    break;
            }
            ++n;
        }
    }
}

}  // namespace

std::vector<std::string> everydayNames() {
    const std::vector<std::string> english = {
        "Report",     "budget", "Holiday", "photos",  "Invoice", "meeting notes", "Contract",     "draft",
        "Final",      "summer", "Wedding", "resume",  "Project", "plan",          "README",       "backup",
        "Tax return", "scan",   "Letter",  "minutes", "Garden",  "kids",          "Presentation", "old"};
    const std::vector<std::string> german = {
        "Übersicht", "Größe",     "Müller",           "Straße",         "Brötchen",  "Rechnung",
        "Urlaub",    "Fotos",     "Bewerbung",        "Lebenslauf",     "Kündigung", "Führerschein",
        "Prüfung",   "Schlüssel", "Geschäftsbericht", "Überweisung",    "Hochzeit",  "Weißwurst",
        "Äpfel",     "Gemüse",    "Fußball",          "Öffnungszeiten", "März",      "Grüße"};
    const std::vector<std::string> french = {
        "été",     "Château",      "élève",    "garçon",  "Noël",        "crème brûlée",
        "Facture", "Reçu",         "Vacances", "Réunion", "fiançailles", "Hôtel",
        "Théâtre", "café",         "déjà vu",  "Ça va",   "leçon",       "Français",
        "Mémoire", "Bibliothèque", "année",    "Œuvres",  "Déclaration", "août"};
    const std::vector<std::string> ukrainian = {
        "Київ",      "звіт",  "фотографії", "Школа",  "родина",   "Подорож", "весілля",   "Документи",
        "квитанція", "пісня", "Їжа",        "Європа", "ґанок",    "Літо",    "Зима",      "Рахунок",
        "Договір",   "Свято", "Львів",      "Одеса",  "завдання", "Лист",    "Відпустка", "Ялинка"};
    const std::vector<std::string> russian = {
        "Отчёт",  "фото",       "Договор", "счёт",    "ПИСЬМО",  "документ", "Смета",   "приказ",
        "Резюме", "дача",       "море",    "Свадьба", "выписка", "ЖИЛЬЁ",    "щенок",   "чертёж",
        "Схема",  "объявление", "ЖКХ",     "СНИЛС",   "Юбилей",  "съёмка",   "Подъезд", "Эскиз"};
    std::vector<std::string> names;
    for (const auto* words : {&english, &german, &french, &ukrainian, &russian}) {
        addNames(names, *words);
    }
    // A few of other scripts, whose bytes fall where legacy Russian letters do.
    for (const char* name :
         {"東京の写真.jpg",    "報告書 2020.docx", "사진.png",   "Αθήνα.txt",          "Ελλάδα 2019.jpg",
          "שלום.txt",          "مرحبا.pdf",        "नमस्ते.doc",   "Ğüçlü Şehir.txt",    "Łódź.jpg",
          "Český Krumlov.pdf", "😀 party.png",      "café ☕.txt", "Crème – brûlée.doc", "naïve résumé.pdf",
          "Ærø.txt",           "São Paulo.jpg",    "Señor.doc",  "Ñandú.txt",          "Beyoncé – Halo.mp3",
          "Zürich «See».jpg",  "Kraków №2.txt"}) {
        names.emplace_back(name);
    }
    return names;
}

}  // namespace korvane::testing
