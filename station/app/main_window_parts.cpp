#include "app/main_window.h"
#include "core/peripherals/station_peripherals.h"

void TForm1::connect_station_parts()
{
    // The results database writer and the Q-DAS button of the results page.
    setup_exports();

    // The foot switch is polled in the tick; adding the curve to the export
    // set writes a file and may tell the operator, so it runs after the tick.
    connect(&foot_switch, &FootSwitch::add_curve, this, [this] { btnseriesMouseDown(Qt::LeftButton); },
            Qt::QueuedConnection);
}
