#include "core/link/frames.h"
#include "app/main_window.h"
#include "core/ui/sound_player.h"
#include "app/station_exchange_target.h"
#include "parameters/ui/form_dio.h"
#include "parameters/ui/form_error.h"
#include "app/station_windows.h"

#include <QBoxLayout>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

QColor rgb_color(uint32_t rgb) { return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

} // namespace

void TForm1::setup_live_values()
{
    connect(&station_, &Station::status_record, this, &TForm1::parse_results_cmd);
    // Requests of other programs act as the window's controls would; the
    // station serves the folder before the transmitter sends.
    station_.set_exchange_target(std::make_unique<StationExchangeTarget>(*this));
    connect(&station_, &Station::status_note, this, &TForm1::show_status_note);
    sound_player = new SoundPlayer(this);
    // The result sounds' default files are not installed with the program:
    // the operator hears nothing and learns here why.
    connect(sound_player, &SoundPlayer::file_missing, this, [this](const QString &file) {
        show_status_note(QStringLiteral("Sound file not found: %1").arg(QDir::toNativeSeparators(file)));
    });

    // Unit buttons in a column beside the page control.
    QWidget *pages = ui.PageControl1;
    auto *central_layout = pages ? qobject_cast<QBoxLayout *>(pages->parentWidget()->layout()) : nullptr;
    if (central_layout) {
        auto *row = new QWidget(pages->parentWidget());
        row->setObjectName(QStringLiteral("pages_row"));
        auto *row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(0, 0, 0, 0);
        auto *panel8 = new QWidget(row);
        panel8->setObjectName(QStringLiteral("Panel8"));
        auto *panel8_layout = new QVBoxLayout(panel8);
        panel8_layout->setContentsMargins(3, 3, 3, 3);
        unit_buttons = std::make_unique<UnitButtons>(panel8);
        ui.btn_set->setText(QStringLiteral("SET"));
        ui.btn_set->setParent(panel8);
        panel8_layout->addWidget(ui.btn_set);
        panel8_layout->addStretch();
        // The layout hands back the item that held the page control; it is ours.
        delete central_layout->replaceWidget(pages, row);
        row_layout->addWidget(panel8);
        row_layout->addWidget(pages, 1);
        for (int n = 1; n <= 8; ++n)
            connect(unit_buttons->button(n), &QPushButton::clicked, this, [this, n] { SelectUnit(n); });
    }

    // Value boxes in the graph page's side column (the curve view's when it
    // exists), stacked from the top.
    QWidget *side = ui.curves_side;
    QWidget *holder = nullptr;
    if (side && qobject_cast<QBoxLayout *>(side->layout())) {
        holder = new QWidget(side);
        qobject_cast<QBoxLayout *>(side->layout())->insertWidget(0, holder);
    } else if (QWidget *sheet = ui.TabSheet1; sheet && !sheet->layout()) {
        auto *sheet_layout = new QHBoxLayout(sheet);
        sheet_layout->addStretch(1);
        holder = new QWidget(sheet);
        sheet_layout->addWidget(holder);
    }
    if (holder) {
        holder->setObjectName(QStringLiteral("value_items"));
        auto *holder_layout = new QVBoxLayout(holder);
        holder_layout->setContentsMargins(0, 0, 0, 0);
        holder_layout->setSpacing(2);
        value_items = std::make_unique<ValueItems>(holder);
        holder_layout->addStretch();
    }
}

void TForm1::update_torque_range()
{
    const Param_t &base = calib_params[5];
    const Param_t &exponent = calib_params[6];
    if (base.implemented && exponent.implemented)
        torque_scale.set_range(base.Value, exponent.Value);
    else
        torque_scale.set_range(std::nullopt, std::nullopt);
}

void TForm1::SelectUnit(int button_number)
{
    const int before = settings.unit_selected;
    if (button_number >= 1 && button_number <= unit_count)
        settings.unit_selected = button_number;
    settings.unit_selected = valid_unit_index(settings.unit_selected);
    if (unit_buttons)
        unit_buttons->show_selection(unit_type, settings.unit_selected);
    torque_scale.set_unit(unit_type, settings.unit_selected);
    unit_string = torque_scale.unit_string();
    unit_factor = torque_scale.unit_factor();
    const AxisUnitTexts axis = axis_unit_texts(unit_type);
    speed_unit_string = axis.speed;
    power_unit_string = axis.power;
    angle_unit_string = axis.angle;
    if (settings.unit_selected != before) {
        if (button_number != 0) {
            // The parameter edits, their unit labels and the tolerance
            // targets are texts in the unit: left in the old one, a value
            // typed next would be read in the new unit and reach the sensor
            // wrong.
            if (!refresh_running)
                refresh_values();
            emit unit_changed();
        }
        repaint_chart();
    }
}

void TForm1::show_unit_items()
{
    if (!unit_buttons)
        return;
    unit_buttons->show_buttons(unit_type == unit_type_torque ? settings.visible_torque_units
                                                             : settings.visible_force_units);
    ui.btn_set->setVisible(settings.disable_set_button == 0);
}

void TForm1::show_value_items()
{
    if (!value_items)
        return;
    ValueItemInputs in;
    in.visible_values_main = settings.visible_values_main;
    in.sensor_measures_angle = calib_params[4].Value != 0;
    in.external_angle = settings.external_angle;
    value_items->show_boxes(visible_value_items(in));
}

void TForm1::parse_results_cmd(QByteArrayView frame)
{
    const StatusRecord record = decode_status_record(frame.toByteArray());
    if (record.decoded) {
        if (write_temp_log_flag && steady_clock().now_ms() - last_temp_log > 1000) {
            QString error;
            if (!temperature_log.write_temp_log(record.raw_torque, record.raw_temperature, record.raw_adc,
                                                QDateTime::currentDateTime(), &error))
                show_status_note(error);
            last_temp_log = steady_clock().now_ms();
        }
        update_torque_range();
        LiveStatusContext ctx;
        ctx.scale = &torque_scale;
        ctx.angle_parameter_implemented = calib_params[4].implemented;
        ctx.angle_parameter_value = calib_params[4].Value;
        ctx.external_angle = settings.external_angle;
        ctx.external_angle_value = external_angle_value;
        ctx.extern_unit_t_selected = settings.extern_unit_t_selected;
        ctx.extern_unit_f_selected = settings.extern_unit_f_selected;
        ctx.chart_extremes = [this] { return chart_torque_extremes(); };
        live.apply(record, ctx);

        for (const auto &[name, text] : live.labels)
            for (auto it = status_labels_.constFind(name); it != status_labels_.cend() && it.key() == name; ++it)
                if (QLabel *label = it.value())
                    label->setText(text);
        if (QLabel *result = status_label("xlb_result")) {
            if (const QVariant size = result->property("designed_point_size"); size.isValid())
                set_text_fitting(result, result->text(), size.toInt());
            const QColor colour = rgb_color(live.result_rgb);
            QPalette p = result->palette();
            const bool shown = p.isBrushSet(QPalette::Active, QPalette::Window) &&
                               p.isBrushSet(QPalette::Inactive, QPalette::Window) &&
                               p.isBrushSet(QPalette::Disabled, QPalette::Window) &&
                               p.color(QPalette::Window) == colour;
            if (!shown) {
                p.setColor(QPalette::Window, colour);
                result->setPalette(p);
            }
        }
        mirror_live_values_to_values_window();
        // The channel changed its kind (torque, force): the overlay's
        // series and axis title follow.
        for (; live.ext_overlay_toggles > 0; --live.ext_overlay_toggles)
            btnGraphmerivalClick();
        link.digital_in = live.digital_in;

        // The display message mirrors the main values on a LAN sensor.
        if (settings.connect_type == ConnectType::lan) {
            auto label_text = [](const QLabel *l) { return l ? l->text() : QString(); };
            DisplayMessageInputs in{live.labels["xLabel1"], live.labels["xLabel2"], live.result_rgb,
                                    live.labels["xlb_result"],  label_text(ui.xlb_scancode),
                                    label_text(status_label("xlb_num_of_results")), disp_message};
            link.transmitter.disp_command = display_frame_bytes(build_display_message(in));
        }

        const SoundSettings sounds{settings.play_ok_sound, settings.play_not_ok_sound, settings.play_min_sound,
                                   settings.play_max_sound};
        for (FeedbackSound s : result_sounds.on_record(record.result_word, record.limit_flags, sounds)) {
            switch (s) {
            case FeedbackSound::ok:
                sound_player->play(settings.play_ok_file);
                break;
            case FeedbackSound::not_ok:
                sound_player->play(settings.play_not_ok_file);
                break;
            case FeedbackSound::below_minimum:
                sound_player->play(settings.play_min_file);
                break;
            case FeedbackSound::above_maximum:
                sound_player->play(settings.play_max_file);
                break;
            }
        }
        // A window not built yet shows the states of the tick after it is.
        if (Tform_dio *dio = form_dio.built()) {
            dio->show_outputs(unsigned(live.digital_out));
            dio->show_inputs(unsigned(live.digital_in));
        }
        handle_sensor_error(record.error_code);
    }
    sendvaluemessage();
}

void TForm1::handle_sensor_error(int error_code)
{
    if (error_code == 0)
        return;
    if (auto_errorclear) {
        link.error_clear_request = true;
        return;
    }
    // While a dialog is open later records wait for it; the next record
    // after it closed opens it again if the error persists. Records still in
    // flight when the operator asked for a clear carry the old error: they
    // wait until the sensor has acknowledged the clear.
    if (error_dialog_open_ || !form_error || link.error_clear_request)
        return;
    const auto request = error_dialog_for(error_code, supervisor);
    if (!request)
        return;
    form_error->error_text = request->text;
    form_error->error_color = rgb_color(request->background_rgb);
    form_error->font_color = rgb_color(request->font_rgb);
    form_error->form_type = request->form_type;
    form_error->show_clear = request->show_clear;
    error_dialog_open_ = true;
    // Shown without waiting: the receive step goes on reading answers while
    // the operator decides, so the link does not time out behind the dialog.
    QObject::connect(form_error, &QDialog::finished, this, [this] {
        error_dialog_open_ = false;
        if (!link.error_clear_request)
            BtnDisconnectClick();
    }, Qt::SingleShotConnection);
    form_error->open();
}

