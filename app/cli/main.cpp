// korvane-cli: gives Latin names to files whose names hold Russian letters, from a shell or
// a script, with the same proposals and the same guarantees as the window.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/cli/command_line.h"
#include "app/cli/escaped_name.h"
#include "app/cli/run_output.h"
#include "app/cli/tree_run.h"
#include "app/cli/undo_command.h"
#include "core/letter_table.h"
#include "core/letters_location.h"
#include "core/standard_tables.h"
#include "l10n/failure_text.h"
#include "l10n/translations.h"

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvane;
    // English, unless the locale is Russian: the help, the messages and the failures.
    loadTranslations(userLanguage());
    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.options) {
        return parsed.exitStatus;
    }
    const CliOptions& options = *parsed.options;

    // By default the table the window reads, found by the same rule. An undo needs none:
    // the journal holds the names.
    const std::string table = options.table ? *options.table : lettersFiles().read;
    LetterTable letters;
    try {
        if (options.standard) {
            loadStandardTable(*findStandardTable(*options.standard), letters);
        } else if (!options.undo && !options.table && !exists(table)) {
            // No table anywhere (korvane-cli installed without the window program): the
            // default table built into the program, the bytes of the shipped Letters.txt.
            loadStandardTable(standardTables().front(), letters);
        } else if (!options.undo) {
            LoadLetters(letters, table);
        }
    } catch (const Failure& failure) {
        const QString message =
            translated("korvane-cli", QT_TRANSLATE_NOOP("korvane-cli", "cannot read the letter table %1: %2"))
                .arg(QString::fromStdString(escapedName(options.standard ? *options.standard : table)),
                     QString::fromStdString(escapedName(failureText(failure).toStdString())));
        std::fprintf(stderr, "korvane-cli: %s\n", message.toStdString().c_str());
        return kExitUsage;
    }

    // Lines go out in large blocks unless a person reads them as they come.
    static char buffer[1 << 16];
    if (isatty(STDOUT_FILENO) == 0) {
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
    RunOutput output({options.dryRun, options.copy, options.quiet, options.json}, stdout, stderr,
                     {isatty(STDERR_FILENO) != 0, isatty(STDOUT_FILENO) != 0});
    if (options.undo) {
        undoLastRun(*options.undo, options, output);
    } else {
        TreeRun run(options, letters, output);
        run.treatPaths(options.paths);
        run.finish();
    }
    if (!output.finish()) {
        std::perror("korvane-cli: standard output");
        return kExitSomeFailed;
    }
    return output.failures() > 0 ? kExitSomeFailed : kExitDone;
}
