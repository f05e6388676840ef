#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

class DeviceListing;

// The lists and conversions of the settings dialog, apart from its widgets.

// Item of the USB list for sensor-list entry `i` of `listing`:
// "serial (type,COMn)", or the port name alone under the compatibility layer.
QString usb_list_item(const DeviceListing &listing, int i);

// The 99 items of a COM port list (position n - 1 stands for COMn): "COMn
// (device name)" where a device is known on the port, else "COMn"; with
// `always_name` every item carries the parentheses (the tool controller's list).
QStringList com_port_items(const DeviceListing &listing, bool always_name);

// "-", then "1" to "200": position n exports after n results.
QStringList export_cycle_items();

// 0.0 .. 5.0 seconds in steps of a tenth, with the locale's decimal separator;
// position k stands for k x 100 ms.
QStringList ivrel_wait_items(const QLocale &locale);

// Languages offered: the ".lan" files of `folders` (earlier folders first,
// each name once, the file system's order within a folder), without their
// extension, in upper case; names holding "~" are left out.
QStringList language_items(const QStringList &folders);

// A stored value that none of the list's items stands for is still offered,
// marked, so that OK without a change keeps it.
QString not_present_item(const QString &value);

// The strict conversion of the port fields: the whole text a whole number
// (blanks before it, a sign, decimal or hexadecimal after "$" or "0x").
std::optional<int> strict_whole_number(const QString &text);
// The lenient reading of the database test: blanks and a sign, then the
// leading digits count; no digits give 0.
int lenient_whole_number(const QString &text);

// A bit mask from the check states of its list: bit n for item n. Bits above
// the list's items (no item stands for them) keep their old state.
int mask_from_checks(int old_mask, const QList<bool> &checked);
