/*
 * Switches the external channel between torque and force, setting kind, unit text and factor
 * together so that they stay in step.
 */
#include "core/values/external_channel.h"

#include "core/values/units.h"

bool ExternalChannel::take_kind(char new_kind, int extern_unit_t_selected, int extern_unit_f_selected)
{
    const bool torque = new_kind == 'T';
    const int unit_type = torque ? unit_type_torque : unit_type_force;
    // Selections count from 0 and the unit table from 1: selection 2 reads entry 3.
    const int index = (torque ? extern_unit_t_selected : extern_unit_f_selected) + 1;
    unit_string = unit_text(unit_type, index);
    unit_factor = unit_factor_of(unit_type, index);
    const char taken = torque ? 'T' : 'F';
    // The unit is refreshed even if the kind stays; the result reports the kind alone.
    const bool changed = kind != taken;
    kind = taken;
    return changed;
}

ExternalChannel external_channel_at_start(int extern_unit_f_selected)
{
    ExternalChannel channel;
    channel.take_kind('F', 0, extern_unit_f_selected);
    return channel;
}
