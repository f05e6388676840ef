/*
 * Copies the peripheral fields of the station's settings into a new PeripheralConfig without
 * checking them, so a config already made does not follow later changes.
 */
#include "core/peripherals/peripheral_config.h"

#include "core/settings/station_settings.h"

PeripheralConfig peripheral_config_of(const StationSettings &s)
{
    PeripheralConfig c;
    c.barcode_enable = s.barcode_enable;
    c.barcode_port = s.barcode_port;
    c.barcode.barcode_prefix = s.barcode_prefix;
    c.barcode.bc_parameter = s.bc_parameter;
    c.barcode.bc_parameter_path = s.bc_parameter_path;
    c.barcode.use_cpk = s.use_cpk;
    c.barcode.tab_after_scan = s.tab_after_scan;
    // Filled by position: the order must stay that of the field's comment, since swapped entries
    // would still compile.
    c.force_scan = {s.force_scan_toolno, s.force_scan_toolname, s.force_scan_batch, s.force_scan_comment};
    c.external_angle = s.external_angle;
    c.angle_port = s.angle_port;
    c.ivrel = s.ivrel;
    c.ivrel_connection = s.ivrel_connection;
    c.ivrel_type = s.ivrel_type;
    c.ivrel_port = s.ivrel_port;
    c.ivrel_wait = s.ivrel_wait;
    c.ivrel_in_port = s.ivrel_in_port;
    c.ivrel_address = s.ivrel_address;
    c.foot.footswitch = s.footswitch;
    c.foot.footswitch_mode = s.footswitch_mode;
    c.foot.footswitch_kb_item = s.footswitch_kb_item;
    c.foot.footswitch_kb_decimal = s.footswitch_kb_decimal;
    // parameter_file_limit keeps its default of 30 s here; StationPeripherals::config puts its own
    // value over it.
    return c;
}
