#include "app/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "app/cli/escaped_name.h"
#include "core/standard_tables.h"
#include "l10n/translations.h"

namespace korvane {
namespace {

constexpr const char* kProgram = "korvane-cli";

// The text in the user's language (English unless the locale is Russian), %1 given `arg`.
std::string cliTr(const char* source, const std::string& arg = {}) {
    QString text = translated("korvane-cli", source);
    if (!arg.empty()) {
        text = text.arg(QString::fromStdString(arg));
    }
    return text.toStdString();
}

// The message quotes the arguments it is about, which may be names a shell's pattern gave
// (a file named "-\x1b[31m..."): they are escaped as names are, so a terminal never acts on them.
ParsedCommandLine usageError(const std::string& message) {
    std::cerr << kProgram << ": " << escapedName(message) << "\n"
              << cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Try 'korvane-cli --help' for more information."))
              << "\n";
    return {std::nullopt, kExitUsage};
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
    CliOptions options;
    CLI::App app(cliTr(QT_TRANSLATE_NOOP(
                     "korvane-cli",
                     "Gives Latin names to files whose names hold Russian letters, with the letter table of\n"
                     "Korvane: Жук.txt becomes Zhuk.txt, ЖУК.txt becomes ZHUK.txt. Each PATH is a folder,\n"
                     "whose files are treated, or a file. An existing file is never replaced and a copy is\n"
                     "never left half-written: a file that cannot be treated keeps its name, the failure is\n"
                     "printed and the run goes on.")),
                 kProgram);
    app.get_formatter()->column_width(20);
    // CLI11's own words, in the same language.
    app.get_formatter()->label("Usage", cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Usage")));
    app.get_formatter()->label("OPTIONS", cliTr(QT_TRANSLATE_NOOP("korvane-cli", "OPTIONS")));
    app.get_formatter()->label("Options", cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Options")));
    app.option_defaults()->group(cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Options")));
    app.get_formatter()->label("Positionals", cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Positionals")));
    app.set_help_flag();  // made again below, to be listed last
    app.add_flag("-n,--dry-run", options.dryRun,
                 cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Print what would be done; change nothing")));
    app.add_flag(
        "--copy", options.copy,
        cliTr(QT_TRANSLATE_NOOP(
            "korvane-cli", "Copy each file to its new name, not rename it (a link is copied as a link)")));
    app.add_flag("-r,--recursive", options.recursive,
                 cliTr(QT_TRANSLATE_NOOP("korvane-cli",
                                         "Descend into sub-folders (links to folders are not followed)")));
    app.add_flag("--folders", options.folders,
                 cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Also give sub-folders Latin names, deepest first")));
    app.add_option("--table", options.table,
                   cliTr(QT_TRANSLATE_NOOP("korvane-cli",
                                           "The letter table to use, in the form of Letters.txt\n"
                                           "(by default the one the window uses, or the built-in\n"
                                           "default table where there is none)")))
        ->type_name("FILE");
    app.add_option("--standard", options.standard,
                   cliTr(QT_TRANSLATE_NOOP("korvane-cli",
                                           "Use the standard table NAME (see --list-standards)\n"
                                           "instead of Letters.txt")))
        ->type_name("NAME");
    app.add_flag("--list-standards", options.listStandards,
                 cliTr(QT_TRANSLATE_NOOP("korvane-cli", "List the standard tables and exit")));
    app.add_option("--undo", options.undo,
                   cliTr(QT_TRANSLATE_NOOP("korvane-cli",
                                           "Take back the last run in the folder DIR, from its journal,\n"
                                           "checking every step against the folder; with -r, the last\n"
                                           "run over DIR and its sub-folders, every folder of it")))
        ->type_name("DIR");
    app.add_flag("--no-journal", options.noJournal,
                 cliTr(QT_TRANSLATE_NOOP("korvane-cli",
                                         "Write no journal: the run cannot be taken back by --undo\n"
                                         "or by the window's Undo")));
    app.add_flag("--stop", options.stop,
                 cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Stop at the first failure")));
    app.add_flag(
        "-q,--quiet", options.quiet,
        cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Print only failures: no line per file, no progress")));
    app.add_flag(
        "--json", options.json,
        cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Print one JSON object per entry in place of its line")));
    app.add_option("PATH", options.paths,
                   cliTr(QT_TRANSLATE_NOOP("korvane-cli", "A folder whose files to treat, or a file")))
        ->type_name("");
    app.set_help_flag("-h,--help", cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Print this help and exit")));
    app.set_version_flag("--version", std::string(kProgram) + " " + KORVANE_VERSION,
                         cliTr(QT_TRANSLATE_NOOP("korvane-cli", "Print the version and exit")));
    app.footer(cliTr(QT_TRANSLATE_NOOP(
        "korvane-cli",
        "Each file done prints a line 'old -> new'. Names are shown with a backslash as \\\\, line\n"
        "feed, tab and carriage return as \\n, \\t and \\r, and every other byte of a control\n"
        "character, bidirectional-text control or line separator, or of a name that is not valid\n"
        "UTF-8, as \\xNN (in --json's 'text' field, as \\uXXXX). Failures go to standard error.\n"
        "\n"
        "Exit status: 0 when every file was done, 1 when some file failed or the journal of\n"
        "the run could not be written, 2 for a usage error or a letter table that cannot be read.")));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            app.exit(error);  // --help or --version
            return {std::nullopt, kExitDone};
        }
        return usageError(error.what());
    }
    if (options.copy && options.folders) {
        return usageError(cliTr(QT_TRANSLATE_NOOP(
            "korvane-cli", "--folders gives folders new names and cannot be used with --copy")));
    }
    if (options.table && options.standard) {
        return usageError(
            cliTr(QT_TRANSLATE_NOOP("korvane-cli", "--table and --standard both name a table: give one")));
    }
    if (options.standard && findStandardTable(*options.standard) == nullptr) {
        return usageError(
            cliTr(QT_TRANSLATE_NOOP("korvane-cli", "no standard table '%1' (see --list-standards)"),
                  *options.standard));
    }
    if (options.listStandards) {
        for (const StandardTable& standard : standardTables()) {
            std::cout << standard.id << "\t" << standard.name << "\n";
        }
        return {std::nullopt, kExitDone};
    }
    if (options.undo) {
        if (!options.paths.empty() || options.copy || options.folders || options.table ||
            options.standard) {
            return usageError(cliTr(QT_TRANSLATE_NOOP(
                "korvane-cli", "--undo takes back a run as it was done: give it the folder alone")));
        }
        return {std::move(options), kExitDone};
    }
    if (options.paths.empty()) {
        return usageError(cliTr(QT_TRANSLATE_NOOP("korvane-cli", "missing PATH: name a folder or a file")));
    }
    return {std::move(options), kExitDone};
}

}  // namespace korvane
