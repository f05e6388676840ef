#pragma once

#include <QString>

#include <functional>

// The station's optional modules: shared objects beside the program that
// hold a feature's heavy library (the MIDI foot switch's RtMidi and ALSA,
// the result sounds' Qt Multimedia). Linking those libraries into the
// program would load and relocate them, with every library they pull in, at
// every start; most stations never use them. A module is loaded on the
// feature's first use and stays loaded until the program ends.
//
// Returns the module's function `symbol`, or null (with `error` set) when
// the module or the function cannot be found. `module` is the module's base
// name ("brisvane_midi" for libbrisvane_midi.so).
void *station_module_function(const QString &module, const char *symbol, QString *error = nullptr);
