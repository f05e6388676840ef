#include "core/link/firmware_identity.h"

#include "core/number_conversions.h"

#include <algorithm>
#include <cstdint>
#include <limits>

FirmwareIdentity decode_firmware_version(QStringView text)
{
    FirmwareIdentity id;
    id.firmware_version = text.toString();
    id.economy_version = text.startsWith(u'E');
    id.highspeed_version = text.startsWith(u'H');
    QStringView rest = text;
    if (!rest.isEmpty() && (rest[0] == u'V' || rest[0] == u'W' || rest[0] == u'H' || rest[0] == u'E'))
        rest = rest.mid(1);
    const qsizetype first_dot = rest.indexOf(u'.');
    if (first_dot >= 0) {
        id.firmware_main = str2int(rest.left(first_dot).toString());
        rest = rest.mid(first_dot + 1);
        const qsizetype second_dot = rest.indexOf(u'.');
        id.firmware_sub = str2int((second_dot >= 0 ? rest.left(second_dot) : rest).toString());
        rest = second_dot >= 0 ? rest.mid(second_dot + 1) : QStringView();
        id.firmware_sub_sub = str2int(rest.left(2).trimmed().toString());
    }
    // The parts come from the sensor's answer and may be any 32-bit number;
    // a sum beyond the int range stands at its end, so a huge version still
    // reads as newer than any known one.
    const int64_t decimal =
        int64_t(id.firmware_main) * 10000 + int64_t(id.firmware_sub) * 100 + int64_t(id.firmware_sub_sub);
    id.firmware_decimal = int(std::clamp<int64_t>(decimal, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return id;
}

int firmware_check_message(const FirmwareIdentity &id)
{
    constexpr int too_old = 14;
    constexpr int too_new = 29;
    if (id.economy_version)
        return id.firmware_decimal < firmware_required_economy ? too_old : -1;
    const int lower = id.highspeed_version ? firmware_required_highspeed : firmware_required;
    if (id.firmware_decimal < lower)
        return too_old;
    if (id.firmware_decimal > firmware_required)
        return too_new;
    return -1;
}
