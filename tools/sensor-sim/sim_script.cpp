/*
 * Splits scenario text into steps, one per non-blank line, and checks each verb against a fixed
 * list, so a misspelt verb is reported before any step can run. Arguments are not checked here.
 */
#include "sim_script.h"

namespace sensor_sim {

namespace {
const QList<QByteArray> known_verbs = {"wait", "set", "param", "calib", "text", "tighten", "display", "garbage",
                                       "raw", "silence", "silent", "talk", "drop-line", "loop"};
}

std::vector<ScriptStep> parse_script(const QByteArray &text, QString *error)
{
    std::vector<ScriptStep> steps;
    int line_number = 0;
    for (QByteArray line : text.split('\n')) {
        ++line_number;
        // The cut applies anywhere in the line, so a text value cannot contain '#'.
        const int hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        ScriptStep step;
        step.line = line_number;
        const int blank = line.indexOf(' ');
        step.verb = (blank < 0 ? line : line.left(blank)).toLower();
        step.rest = blank < 0 ? QByteArray() : line.mid(blank + 1).trimmed();
        step.words = step.rest.simplified().split(' ');
        // Splitting an empty array yields one empty word; clearing it gives a bare verb such as
        // "loop" no words.
        if (step.rest.isEmpty())
            step.words.clear();
        if (!known_verbs.contains(step.verb)) {
            if (error)
                *error = QStringLiteral("script line %1: unknown step \"%2\"").arg(line_number).arg(QString::fromLatin1(step.verb));
            // An empty script also returns an empty list, so only error tells the two apart.
            return {};
        }
        steps.push_back(step);
    }
    return steps;
}

} // namespace sensor_sim
