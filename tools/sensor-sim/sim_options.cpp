/*
 * Turns the command line into simulator settings in one pass. Options are declared and registered,
 * the arguments are parsed, and only then are values copied into the options the caller passes in,
 * so defaults already held there for numbers, addresses and routes survive when an option is not
 * given. Live values and parameters get no field of their own: they are rewritten as script lines
 * ahead of the script file and the inline steps. Bad values are collected in one string that is
 * checked at the end, so a failed call can leave the options partly filled.
 */
#include "sim_options.h"

#include <QCommandLineParser>
#include <QFile>

namespace sensor_sim {

// Both error and help are written without a null check, so the caller must pass valid pointers.
// True has two meanings: either help was filled and the options were not touched, or the options
// are ready to use. Look at help first.
bool parse_command_line(const QStringList &arguments, SimOptions &o, QString *error, QString *help)
{
    QCommandLineParser p;
    p.setApplicationDescription(
        "Simulated torque sensor. Speaks the sensor side of the station's protocol on a pseudo-terminal\n"
        "and/or a loopback TCP port, and sends curve samples and results on the line or over UDP.");
    p.addHelpOption();
    const QCommandLineOption pty("pty", "Open a pseudo-terminal and print its path.");
    const QCommandLineOption pty_link("pty-link", "Open a pseudo-terminal and link PATH to it.", "PATH");
    const QCommandLineOption tcp("tcp-port", "Listen for the command connection on PORT (0: any free port).", "PORT");
    const QCommandLineOption listen("listen", "Address to listen on (default 127.0.0.1).", "ADDR");
    const QCommandLineOption udp_target("udp-target", "Address the UDP streams go to (default: the TCP peer).", "ADDR");
    const QCommandLineOption udp_source("udp-source", "Local address the UDP streams come from.", "ADDR");
    const QCommandLineOption udp_graph("udp-graph-port", "UDP port of the curve stream (default: from the SP frame).", "PORT");
    const QCommandLineOption udp_results("udp-results-port", "UDP port of the results stream (default: from SP).", "PORT");
    const QCommandLineOption curves("curves", "Where curve samples go: line or udp (default line).", "ROUTE");
    const QCommandLineOption results("results", "Where result datasets go: line or udp (default line).", "ROUTE");
    const QCommandLineOption serial("serial", "Serial number (12 characters).", "TEXT");
    const QCommandLineOption type("type", "Sensor type in discovery replies (16 characters).", "TEXT");
    const QCommandLineOption discovery("discovery-port",
                                       "Answer LAN discovery requests on UDP PORT (0: any free port).", "PORT");
    const QCommandLineOption claim("discovery-claim", "Address the discovery replies claim (default: --listen).", "ADDR");
    const QCommandLineOption firmware("firmware", "Firmware version text, e.g. V3.11.00 or E1.05.09.", "TEXT");
    const QCommandLineOption status_length("status-length", "Status record frame length: 83, 87, 91, 175, 190, 231.", "N");
    const QCommandLineOption sample_length("sample-length", "Curve sample frame length: 45 or 66.", "N");
    const QCommandLineOption result_length("result-length", "Result dataset frame length: 60, 123, 134, 164.", "N");
    const QCommandLineOption no_wg("no-wg", "Never answer WG (the station falls back to VG).");
    const QCommandLineOption silent("silent", "Never answer anything.");
    const QCommandLineOption silent_after("silent-after", "Answer N commands, then nothing.", "N");
    const QCommandLineOption drop_after("drop-line-after", "Answer N commands, then hang up the line.", "N");
    const QCommandLineOption garble("garble", "Damage a data character of the answers.");
    const QCommandLineOption truncate("truncate", "Send the answers cut in half (no end byte).");
    const QCommandLineOption fault_after("fault-after", "Garble/truncate only after N answers.", "N");
    const QCommandLineOption fault_every("fault-every", "Garble/truncate only every N-th answer.", "N");
    const QCommandLineOption garbage("garbage", "Send N stray bytes ahead of every answer.", "N");
    const QCommandLineOption delay("answer-delay", "Answer after MS milliseconds.", "MS");
    const QCommandLineOption reset_time("reset-time", "Deaf for MS milliseconds after a reset frame.", "MS");
    const QCommandLineOption set("set", "Live value NAME=VALUE (torque, peak, error, result, ...).", "NAME=VALUE");
    const QCommandLineOption param("param", "Sensor parameter HEX=VALUE.", "HEX=VALUE");
    const QCommandLineOption calib("calib", "Calibration parameter HEX=VALUE.", "HEX=VALUE");
    const QCommandLineOption script("script", "Run the scenario script FILE.", "FILE");
    const QCommandLineOption run("run", "Run an inline script; steps separated by ';'.", "STEPS");
    const QCommandLineOption seed("seed", "Seed of the stray-byte generator.", "N");
    const QCommandLineOption verbose("verbose", "Log every frame on stderr.");
    // A new option has to be listed here as well as declared above; otherwise parse() rejects it
    // as unknown.
    p.addOptions({type, discovery, claim});
    p.addOptions({pty, pty_link, tcp, listen, udp_target, udp_source, udp_graph, udp_results, curves, results, serial,
                  firmware, status_length, sample_length, result_length, no_wg, silent, silent_after, drop_after,
                  garble, truncate, fault_after, fault_every, garbage, delay, reset_time, set, param, calib, script,
                  run, seed, verbose});
    // parse() only reports failure, whereas process() would print the message and end the program.
    // It runs before the help check, so an unknown option next to --help gives the error, not the
    // usage text.
    if (!p.parse(arguments)) {
        *error = p.errorText();
        return false;
    }
    if (p.isSet("help")) {
        *help = p.helpText();
        return true;
    }
    // Each problem overwrites the one before, so with several bad values the last one checked is
    // reported.
    QString bad;
    // Leaves out unchanged when the option is absent or its value is refused. The whole text must
    // be a decimal int of at least -1: "12a" and "-2" are refused, "-1" and "0" pass.
    const auto number = [&p, &bad](const QCommandLineOption &opt, int &out) {
        if (!p.isSet(opt))
            return;
        bool ok = false;
        const int v = p.value(opt).toInt(&ok);
        if (!ok || v < -1)
            bad = QStringLiteral("--%1 needs a number").arg(opt.names().first());
        else
            out = v;
    };
    // Takes literal IP addresses only; setAddress() does no name lookup, so a host name is
    // refused.
    const auto address = [&p, &bad](const QCommandLineOption &opt, QHostAddress &out) {
        if (!p.isSet(opt))
            return;
        if (!out.setAddress(p.value(opt)))
            bad = QStringLiteral("--%1 needs an IP address").arg(opt.names().first());
    };
    // The comparison is case-sensitive: "udp" is accepted, "UDP" is an error.
    const auto route = [&p, &bad](const QCommandLineOption &opt, StreamRoute &out) {
        if (!p.isSet(opt))
            return;
        if (p.value(opt) == "udp")
            out = StreamRoute::udp;
        else if (p.value(opt) == "line")
            out = StreamRoute::line;
        else
            bad = QStringLiteral("--%1 takes line or udp").arg(opt.names().first());
    };
    // Asking for a link implies the pseudo-terminal, so --pty-link works without --pty.
    o.pty = p.isSet(pty) || p.isSet(pty_link);
    o.pty_link = p.value(pty_link);
    number(tcp, o.tcp_port);
    address(listen, o.listen_address);
    address(udp_target, o.udp_target);
    address(udp_source, o.udp_source);
    number(udp_graph, o.udp_graph_port);
    number(udp_results, o.udp_results_port);
    route(curves, o.curves);
    route(results, o.results);
    // The isSet() guard matters for the text options: value() returns an empty string for an
    // absent option and would wipe the default.
    if (p.isSet(serial))
        o.serial = p.value(serial).toLatin1();
    if (p.isSet(type))
        o.type = p.value(type).toLatin1();
    number(discovery, o.discovery_port);
    address(claim, o.discovery_claim);
    if (p.isSet(firmware))
        o.firmware = p.value(firmware).toLatin1();
    number(status_length, o.status_length);
    number(sample_length, o.sample_length);
    number(result_length, o.result_length);
    // Plain switches are assigned whether given or not, so they replace whatever the caller had
    // set in these fields.
    o.answer_wg = !p.isSet(no_wg);
    o.silent = p.isSet(silent);
    number(silent_after, o.silent_after);
    number(drop_after, o.drop_line_after);
    o.garble = p.isSet(garble);
    o.truncate = p.isSet(truncate);
    number(fault_after, o.fault_after);
    number(fault_every, o.fault_every);
    number(garbage, o.garbage);
    number(delay, o.answer_delay_ms);
    number(reset_time, o.reset_time_ms);
    // The seed is unsigned but number() works on int, so it passes through a signed copy. -1
    // becomes 4294967295, and values above 2147483647 are refused.
    int seed_value = int(o.seed);
    number(seed, seed_value);
    o.seed = quint32(seed_value);
    o.verbose = p.isSet(verbose);
    // Values and parameters become script steps that run before the script.
    QByteArray prelude;
    // Only the first '=' separates name from value, so the value may contain more of them:
    // "torque=12.5" becomes the line "set torque 12.5". Repeated options keep their order within a
    // kind, but all set lines precede the param lines, and those precede the calib lines.
    for (const QString &s : p.values(set))
        prelude += "set " + s.section('=', 0, 0).toLatin1() + ' ' + s.section('=', 1).toLatin1() + '\n';
    for (const QString &s : p.values(param))
        prelude += "param " + s.section('=', 0, 0).toLatin1() + ' ' + s.section('=', 1).toLatin1() + '\n';
    for (const QString &s : p.values(calib))
        prelude += "calib " + s.section('=', 0, 0).toLatin1() + ' ' + s.section('=', 1).toLatin1() + '\n';
    // An unreadable script returns at once, so its message wins over a bad value found earlier.
    if (p.isSet(script)) {
        QFile f(p.value(script));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the script %1").arg(p.value(script));
            return false;
        }
        o.script = prelude + f.readAll();
    } else {
        o.script = prelude;
    }
    // Inline steps come last, after the prelude and any script file. "wait 500;loop" turns into
    // two lines, because the script parser splits on line breaks.
    if (p.isSet(run))
        o.script += p.value(run).toLatin1().replace(';', '\n');
    if (!p.positionalArguments().isEmpty())
        bad = QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first());
    // Port 0 counts as a TCP request, so --tcp-port 0 alone opens no pseudo-terminal; a negative
    // port does not.
    if (!o.pty && o.tcp_port < 0)
        o.pty = true; // a sensor needs a line: the pseudo-terminal by default
    if (!bad.isEmpty()) {
        *error = bad;
        return false;
    }
    return true;
}

} // namespace sensor_sim
