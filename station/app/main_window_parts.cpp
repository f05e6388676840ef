#include "app/main_window.h"
#include "core/peripherals/station_peripherals.h"

void TForm1::connect_station_parts()
{
    // The results database writer and the Q-DAS button of the results page.
    setup_exports();

    // The external angle encoder's stream is read up to each curve sample's
    // end byte, before that sample is decoded, so the sample carries the
    // angle of its own moment.
    connect(&link.events, &LinkEvents::graph_sample_end, this, [this] {
        if (!external_angle)
            return;
        angle_encoder.decode(recorder.triggered);
        sync_external_angle();
    });

    // The external angle encoder counts from zero for every tightening: it
    // takes its zero at each idle sample and at the start of a curve.
    connect(&recorder, &CurveRecorder::idle_sample, this, [this] {
        angle_encoder.zero_idle();
        sync_external_angle();
    });
    connect(&recorder, &CurveRecorder::curve_started, this, [this] {
        angle_encoder.external_angle_value = 0;
        sync_external_angle();
    });

    // The peripherals (barcode scanner, foot switch, encoder) act on the curve view.
    peripheral_hooks.stop_recording = [this] { BtnStopClick(); };
    peripheral_hooks.curve_triggered = [this] { return recorder.triggered; };
    // The foot switch is polled in the tick; adding the curve to the export
    // set writes a file and may tell the operator, so it runs after the tick.
    peripheral_hooks.add_curve = [this] {
        QMetaObject::invokeMethod(this, [this] { btnseriesMouseDown(Qt::LeftButton); }, Qt::QueuedConnection);
    };
}
