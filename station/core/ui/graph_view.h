#pragma once

#include "core/curves/chart_series.h"
#include "core/curves/decimation.h"
#include "core/curves/graph_bands.h"
#include "core/curves/running_reduction.h"

#include <QElapsedTimer>
#include <QTimer>
#include <qcustomplot.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class GraphDecorations;

// Chart1: a view of the curve model. Every series is a QCPCurve (points in
// arrival order, x may run backwards); long series are reduced per pixel
// column before drawing. Each series is kept reduced as it grows (only new
// samples are reduced), and a repaint reduces that further, so a repaint
// costs about the same for 2,000 and 1,000,000 points. Left axis torque or force, right axis the overlay, bottom
// axis time or angle; values stay in base units, labels are made by the
// formatters the main window sets.
class GraphView : public QCustomPlot {
    Q_OBJECT
public:
    explicit GraphView(const CurveChart &model, QWidget *parent = nullptr);

    void set_series_visible(int n, bool visible);
    bool series_visible(int n) const;

    // Text of a left-axis / right-axis tick label from a value in base units.
    std::function<QString(double)> left_label;
    std::function<QString(double)> right_label; // empty: the chart's own form
    // Called at the start of every refresh: titles and bands follow the data.
    std::function<void()> before_refresh;
    // Left-axis step in base units from the axis range; 0 for the chart's own.
    std::function<double(double, double)> left_step;

    void set_title(const QString &title);
    QString title() const;
    void set_left_title(const QString &text) { yAxis->setLabel(text); }
    void set_right_title(const QString &text) { yAxis2->setLabel(text); }
    void set_bottom_title(const QString &text) { xAxis->setLabel(text); }

    // Shaded bands and lines drawn behind the series.
    struct Bands {
        std::optional<std::pair<double, double>> angle_window; // bottom-axis values
        ToleranceWindows tolerance;
        bool cursor = false;
        double cursor_x = 0, cursor_y = 0;
    };
    void set_bands(const Bands &bands);
    const Bands &bands() const { return bands_; }

    void set_border_visible(bool visible);
    bool border_visible() const { return border_visible_; }

    bool zoomed() const { return zoomed_; }
    void zoom_to(double x0, double x1, double y0, double y1);
    void undo_zoom();

    // Recomputes ranges and reduced data and paints. refresh() paints at
    // once; schedule_refresh() coalesces requests into one paint per turn of
    // the event loop (new samples arrive many times per tick).
    void refresh();
    void schedule_refresh();
    // The window is closing: from now on a refresh leaves its paint to the
    // event loop, which the closing program does not run again. The steps
    // of a close (the disconnect among them) refresh the chart several
    // times, each a full paint nobody would see.
    void window_closing() { window_closing_ = true; }

    // The point of series 1..4 nearest to a widget position, within a few pixels.
    std::optional<std::pair<int, int>> point_at(const QPointF &pos) const;

    // Number of points handed to the plot for series n at the last refresh.
    int drawn_points(int n) const;

signals:
    // A click (no drag) on a point of a visible torque series: series number and point index.
    void series_clicked(int series, int index);
    void zoom_changed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct SeriesView {
        QCPCurve *curve = nullptr;
        unsigned long long revision = ~0ULL;
        QCPRange x_range;
        int columns = -1;
        RunningReduction running;
        std::vector<DecimatedPoint> reduced;
    };
    void update_ranges();
    void update_series_data(int n);

    const CurveChart &model_;
    std::array<SeriesView, 20> views_;
    QCPTextElement *title_ = nullptr;
    GraphDecorations *decorations_ = nullptr;
    Bands bands_;
    bool border_visible_ = false;
    bool zoomed_ = false;
    bool refresh_pending_ = false;
    bool window_closing_ = false;
    QTimer *refresh_timer_ = nullptr;
    QElapsedTimer last_refresh_;
    QPoint press_pos_;
    bool pressed_ = false;

    friend class GraphDecorations;
};
