/*
 * Holds the layout of the parameter and calibration pages as fixed data and converts between a
 * control's name and the table entry it stands for. The make functions assemble the sub-pages from
 * rows of number, widget, caption and list items, and the two accessors hand out one shared copy
 * of each result. The name functions are each other's inverse for two-character kinds and numbers
 * 0 to 255, which lets a handler find its entry from the control's name alone.
 */
#include "parameters/param_pages.h"
#include "core/hex_digit.h"

namespace {

using W = ParamWidget;

// The order is data, because an item's position is the raw value: "Trigger on ext. input" is 4,
// and inserting an item before it would change what later values mean. These lists are filled
// during static initialisation and copied when the pages are first built, so the pages must not be
// requested from another source file's static initialiser.
const std::vector<const char *> trigger_modes{"None",
                                              "Trigger on pos. values",
                                              "Trigger on neg. values",
                                              "Trigger on pos. and neg. values",
                                              "Trigger on ext. input",
                                              "Trigger on pos. speed",
                                              "Trigger on neg. speed",
                                              "Trigger on pos. and neg. speed"};
// Shared by several rows, LED Mode and RS232-Mode among them, so a new or moved item changes the
// meaning of raw values in all of them.
const std::vector<const char *> output_modes{"None", "Continuously", "Results"};
// Used for both the low pass filter and the zero filter; raw value 2 is 250 Hz in either.
const std::vector<const char *> filters{"No filter", "500 Hz", "250 Hz", "150 Hz", "50 Hz"};
const std::vector<const char *> normal_inverted{"Normal", "Inverted"};

// An octets row claims four numbers although it names only the first: 0x20 covers 0x20 to 0x23,
// which is why the next address starts at 0x24. A new row must not use a number inside such a
// block. Rows with a list need as many items as there are raw values to choose from, while the
// other widgets leave the items empty.
std::vector<ParamSubPageDescriptor> make_parameter_sub_pages()
{
    return {
        {param_sub_page::control_mode,
         "Control Mode",
         ParamTableKind::params,
         {
             {0x00, W::edit, "Trigger Level", {}},
             {0x01, W::edit, "Trigger delay", {}},
             {0x02, W::list, "Trigger mode", trigger_modes},
             {0x03, W::edit, "Control Window 1 Min.", {}},
             {0x04, W::edit, "Control Window 1 Max.", {}},
             {0x05, W::edit, "Control Window 2 Min.", {}},
             {0x06, W::edit, "Control Window 2 Max.", {}},
             {0x0A, W::edit, "Trigger speed", {}},
             {0x0B, W::edit, "First Peak Drop", {}},
             {0x14, W::list, "LED Mode", output_modes},
         }},
        {param_sub_page::angle_control_mode,
         "Angle Control Mode",
         ParamTableKind::params,
         {
             {0x07, W::edit, "Angle Trigger Level", {}},
             {0x08, W::edit, "Min. Angle", {}},
             {0x09, W::edit, "Max. Angle", {}},
         }},
        {param_sub_page::communication,
         "Communication Interface",
         ParamTableKind::params,
         {
             {0x10,
              W::list,
              "Graph output data rate",
              {"2000.0 samples/s", "1000.0 samples/s", " 666.6 samples/s", " 500.0 samples/s", " 400.0 samples/s",
               " 333.3 samples/s", " 285.7 samples/s", " 250.0 samples/s", " 222.2 samples/s", " 200.0 samples/s"}},
             {0x13, W::list, "RS232-Mode", output_modes},
             {0x17, W::list, "RS485-Mode", {"IO-Interface", "Master", "Slave"}},
             {0x20, W::octets, "IP Adress", {}},
             {0x24, W::octets, "Subnet mask", {}},
             {0x28, W::octets, "Default gateway", {}},
             {0x2C, W::edit, "IP port for communication", {}},
             {0x30, W::octets, "Host adress graph output (UDP)", {}},
             {0x34, W::edit, "Host port graph output (UDP)", {}},
             {0x40, W::octets, "Host adress results output (UDP)", {}},
             {0x44, W::edit, "Host port results output (UDP)", {}},
         }},
        {param_sub_page::signal_conditioning,
         "Signal conditioning",
         ParamTableKind::params,
         {
             {0x11, W::list, "Low pass filter", filters},
             {0x12, W::list, "50/60Hz rejection", {"No filter", "50Hz", "60Hz"}},
             {0x15, W::list, "Time for speed measurement", output_modes},
             {0x16, W::list, "Zero Filter", filters},
             {0x18, W::edit, "Pulse tool compensation", {}},
             {0x19,
              W::list,
              "Pre Filter",
              {"No filter", "12kHz", "10kHz", "8kHz", "6kHz", "4kHZ", "3.75kHz", "3.5kHz", "3.25kHz", "3kHz",
               "2.75kHz", "2.5kHz", "2.25kHz", "2khz", "1.75kHz", "1.5kHz", "1.25kHz", "1 kHz"}},
         }},
    };
}

// These numbers index the calibration table, so 0x04 is the encoder resolution here but a control
// window limit on the parameter pages. Captions are not unique: 0x00 and 0x18 share one, as do
// 0x01 and 0x19, so a row has to be identified by its number. The two text rows, 0xF0 and 0xF1,
// are the numbers that calib_params_type marks as text16; the widget and the type code must be
// changed together.
std::vector<ParamSubPageDescriptor> make_calibration_sub_pages()
{
    return {
        {param_sub_page::sensor_specification,
         "Sensor specification",
         ParamTableKind::calib,
         {
             {0x04, W::edit, "Encoder resolution", {}},
             {0x05, W::edit, "Range base", {}},
             {0x06, W::edit, "Range exponent", {}},
             {0x07, W::list, "Sensor type", {"Torque : i-type", "Torque : a-type", "Force : i-type", "Force : a-type"}},
             {0x0C, W::edit, "Drift compensation", {}},
             {0x0E, W::list, "Sampling Mode", {"Averaging", "Peak"}},
             {0x15, W::list, "Motion Controller Sign", normal_inverted},
             {0x16, W::list, "Rotor Type", normal_inverted},
             {0x17, W::list, "Use fixed offset", {"No", "Yes"}},
             {0xF0, W::text, "Sensor identification", {}},
             {0xF1, W::text, "Sensor serial no.", {}},
         }},
        {param_sub_page::sensor_calibration,
         "Sensor calibration",
         ParamTableKind::calib,
         {
             {0x00, W::edit, "Cal. parameter pos.", {}},
             {0x01, W::edit, "Cal. parameter neg.", {}},
             {0x02, W::edit, "Default offset (24bit)", {}},
             {0x03, W::edit, "Max. offset deviation (24-bit)", {}},
             {0x08, W::edit, "Rotor voltage supply", {}},
             {0x0B, W::edit, "Analog Postscale", {}},
             {0x18, W::edit, "Cal. parameter pos.", {}},
             {0x19, W::edit, "Cal. parameter neg.", {}},
         }},
        {param_sub_page::sensor_calibration2,
         "Sensor calibration 2",
         ParamTableKind::calib,
         {
             {0x09, W::list, "Sensor sign", normal_inverted},
             {0x0A, W::list, "Encoder sign", normal_inverted},
         }},
        {param_sub_page::compensation,
         "Compensation",
         ParamTableKind::calib,
         {
             {0x10, W::list, "Compensation Type", {"None", "Anglehead", "Anglehead_V"}},
             {0x11, W::edit, "Compensation Gain", {}},
             {0x12, W::edit, "Compensation position", {}},
             {0x13, W::list, "Impact compensation", {"Disabled", "Enabled"}},
             {0x14, W::list, "i2c angle resolution", {"1\u00B0", "1/4\u00B0", "0.1\u00B0"}},
         }},
    };
}


} // namespace

const std::vector<ParamSubPageDescriptor> &parameter_sub_pages()
{
    // Built on the first call and kept until the program ends, so callers may hold references and
    // pointers into it. The language makes this first build thread-safe.
    static const std::vector<ParamSubPageDescriptor> pages = make_parameter_sub_pages();
    return pages;
}

const std::vector<ParamSubPageDescriptor> &calibration_sub_pages()
{
    static const std::vector<ParamSubPageDescriptor> pages = make_calibration_sub_pages();
    return pages;
}

// The kind must have two characters and the number must lie in 0 to 255, or the name cannot be
// parsed back: 0x100 gives three digits, since the padding only fills up and does not cut. 0x0A
// becomes "0A".
QString param_control_name(const char *kind, ParamTableKind table, int number)
{
    return QStringLiteral("%1_%2_%3")
        .arg(QString::fromLatin1(kind), table == ParamTableKind::params ? QStringLiteral("pp") : QStringLiteral("cp"),
             QString::number(number, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

std::optional<ParamControlRef> parse_param_control_name(const QString &name)
{
    // The length is tested first, so the fixed positions read here and below exist. Both table
    // marks end in "p"; only the character before it tells them apart.
    if (name.size() != 8 || name[2] != '_' || name[5] != '_' || name[4] != 'p')
        return std::nullopt;
    ParamControlRef ref;
    if (name[3] == 'p')
        ref.table = ParamTableKind::params;
    else if (name[3] == 'c')
        ref.table = ParamTableKind::calib;
    else
        return std::nullopt;
    const int high = hex_digit_value(name[6].unicode());
    const int low = hex_digit_value(name[7].unicode());
    if (high < 0 || low < 0)
        return std::nullopt;
    ref.kind = name.left(2);
    // "ed_pp_2C" gives 2 * 16 + 12 = 44. The kind is passed on unchecked, so a caller has to
    // compare it with the kinds it handles. The number need not start a row either: "ed_pp_21"
    // gives 0x21, which lies inside the address block that starts at 0x20.
    ref.number = high * 16 + low;
    return ref;
}
