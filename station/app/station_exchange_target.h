#pragma once

#include "core/exchange/data_exchange.h"

class QLineEdit;
class QPushButton;
class TForm1;

// What requests from the data-exchange folder do to the station: each one
// acts as the matching control would, and nothing when that control is
// disabled.
class StationExchangeTarget : public DataExchangeTarget {
public:
    explicit StationExchangeTarget(TForm1 &form) : form_(form) {}

    void request_parameter(int number, int32_t value) override;
    void set_part_number(const QString &text) override;
    void set_batch(const QString &text) override;
    void set_part_name(const QString &text) override;
    void set_comment(const QString &text) override;
    void register_value_receiver(uint32_t handle) override;
    void register_graph_receiver(uint32_t handle) override;
    void graph_recording(bool start) override;
    void results_recording(bool start) override;
    void export_results_automatically() override;
    void clear_results_and_long_term_file() override;
    void request_zero() override;
    void request_reset() override;
    void refresh_parameter_pages() override;
    int digital_in_changed() const override;
    void set_digital_in_changed(int bits) override;
    int digital_out() const override;

private:
    static void set_edit(QLineEdit *edit, const QString &text);
    static void click_if_enabled(QPushButton *button);

    TForm1 &form_;
};
