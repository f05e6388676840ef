#pragma once

#include "core/settings/station_settings.h"

#include <span>
#include <variant>

// One control of the settings dialog and the settings field it stands for.
// A page's table of these drives both directions: showing the dialog copies
// each field into its control, OK copies back the fields whose control the
// operator changed. What does not fit a row (derived values, lists read from
// the machine, controls that act when clicked) stays named code of its page.
struct SettingsBinding {
    enum class Kind {
        check,          // QCheckBox; an integer flag shows checked when above 0, stores 1 or 0
        check_not_zero, // QCheckBox; an integer flag shows checked when not 0, stores 1 or 0
        text,           // QLineEdit, stored as it stands
        trimmed_text,   // QLineEdit, stored without the blanks around it
        number,         // QLineEdit holding a whole number; OK refuses other text, and values outside
                        // the range the settings key of the field has
        item_index,     // QComboBox or RadioGroup: the item counted from 0
        port_item,      // QComboBox of COM ports: item 0 is port 1
        mask,           // QListWidget of check boxes: item n checked when bit n is set
    };
    using Field = std::variant<int StationSettings::*, bool StationSettings::*, QString StationSettings::*,
                               ConnectType StationSettings::*, QsFlag>;

    const char *control; // the control's object name
    Field field;
    Kind kind;
    const char *entry_name = nullptr; // a number entry: how OK's refusal names it
};

using SettingsBindings = std::span<const SettingsBinding>;
