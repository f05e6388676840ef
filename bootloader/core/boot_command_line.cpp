/*
 * Walks the arguments once and looks at each in two roles: as a switch, matched exactly, and as a
 * file name when the argument before it was a file switch in any case. Later arguments overwrite
 * what earlier ones set, so order decides the result. A file switch at the very end triggers no
 * lookup and leaves its modes on with an empty file name.
 */
#include "core/boot_command_line.h"

namespace {

bool is_file_switch_ignoring_case(const QString &argument)
{
    const QString lower = argument.toLower();
    return lower == QLatin1String("-a") || lower == QLatin1String("-p") || lower == QLatin1String("-t");
}

} // namespace

BootCommandLine parse_boot_command_line(const QStringList &arguments, const PageFileResolver &resolve)
{
    BootCommandLine result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("-a")) {
            result.autoprogram = true;
            result.autostart = true;
            result.update_requested = true;
        } else if (argument == QLatin1String("-p")) {
            result.autoprogram = false;
            result.autostart = true;
            result.update_requested = true;
        } else if (argument == QLatin1String("-t")) {
            result.through_controller = true;
            result.autoprogram = true;
            result.autostart = true;
            result.update_requested = true;
        } else if (argument == QLatin1String("-d")) {
            result.debug_mode = true;
        }
        // The file must follow its switch directly; the test runs even when
        // the argument is itself a switch, so "-a -d file" is manual mode.
        if (i > 0 && is_file_switch_ignoring_case(arguments[i - 1])) {
            const QString found = resolve(argument);
            if (!found.isEmpty()) {
                result.autoprogram_filename = found;
                // Only the missing mark is taken back; modes switched off by an earlier failed
                // lookup stay off. With "-a -p x.vq1", if "-p" resolves to nothing, autostart ends
                // false although x.vq1 is found.
                result.named_file_missing = false;
            } else {
                result.autoprogram = false;
                result.autostart = false;
                result.named_file_missing = true;
            }
        }
    }
    return result;
}
