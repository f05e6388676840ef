#include "core/ui/graph_view.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QColor colour_of(const Rgb &c) { return QColor(c.r, c.g, c.b); }

// Ticks whose step and labels the main window decides (round steps in the
// displayed unit, labels in the selected unit without the unit text).
class FormattedTicker : public QCPAxisTicker {
public:
    std::function<QString(double)> *label = nullptr;
    std::function<double(double, double)> *step = nullptr;

protected:
    double getTickStep(const QCPRange &range) override
    {
        if (step && *step) {
            const double s = (*step)(range.lower, range.upper);
            // A step that would give no ticks or thousands of them is no step.
            if (s > 0 && std::isfinite(s) && range.size() / s <= 100)
                return s;
        }
        return QCPAxisTicker::getTickStep(range);
    }
    QString getTickLabel(double tick, const QLocale &locale, QChar format, int precision) override
    {
        if (label && *label)
            return (*label)(std::fabs(tick) < 1e-12 * std::max(1.0, std::fabs(tick)) ? 0.0 : tick);
        return QCPAxisTicker::getTickLabel(tick, locale, format, precision);
    }
};

const QColor angle_window_colour(208, 213, 208);
const QColor tolerance_colour(224, 229, 224);
const QColor target_colour(128, 0, 128);
const QColor cursor_colour(158, 83, 210);
const QColor border_colour(255, 128, 64);

} // namespace

// Bands behind the series and the chart's outer border in front of them.
class GraphDecorations : public QCPLayerable {
public:
    GraphDecorations(GraphView *view, const QString &layer, bool border)
        : QCPLayerable(view, layer), view_(view), border_(border)
    {
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override { painter->setAntialiasing(false); }
    void draw(QCPPainter *painter) override
    {
        if (border_)
            draw_border(painter);
        else
            draw_bands(painter);
    }

private:
    void draw_border(QCPPainter *painter)
    {
        if (!view_->border_visible_)
            return;
        painter->setPen(QPen(border_colour, 3));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(view_->viewport()).adjusted(1.5, 1.5, -1.5, -1.5));
    }

    void draw_bands(QCPPainter *painter)
    {
        QCPAxis *x = view_->xAxis, *y = view_->yAxis;
        const GraphView::Bands &b = view_->bands_;
        const double left = x->coordToPixel(x->range().lower), right = x->coordToPixel(x->range().upper);
        const double bottom = y->coordToPixel(y->range().lower), top = y->coordToPixel(y->range().upper);
        painter->setPen(Qt::NoPen);
        if (b.angle_window) {
            double x1 = x->coordToPixel(b.angle_window->first), x2 = x->coordToPixel(b.angle_window->second);
            x1 = std::clamp(x1, left, right);
            x2 = std::clamp(x2, left, right);
            painter->setBrush(angle_window_colour);
            painter->drawRect(QRectF(QPointF(std::min(x1, x2), top), QPointF(std::max(x1, x2), bottom)));
        }
        const QCPRange yr = y->range();
        for (const auto &w : {b.tolerance.positive, b.tolerance.negative}) {
            if (!w || !(yr.upper > w->low && yr.lower < w->high))
                continue;
            const double lo = std::max(w->low, yr.lower), hi = std::min(w->high, yr.upper);
            painter->setPen(Qt::NoPen);
            painter->setBrush(tolerance_colour);
            painter->drawRect(QRectF(QPointF(left, y->coordToPixel(hi)), QPointF(right, y->coordToPixel(lo))));
            if (w->target && *w->target > yr.lower && *w->target < yr.upper) {
                painter->setPen(QPen(target_colour, 1));
                const double py = y->coordToPixel(*w->target);
                painter->drawLine(QLineF(left, py, right, py));
            }
        }
        if (b.cursor) {
            painter->setPen(QPen(cursor_colour, 1));
            const double py = y->coordToPixel(b.cursor_y), px = x->coordToPixel(b.cursor_x);
            if (py < bottom && py > top)
                painter->drawLine(QLineF(left, py, right, py));
            if (px > left && px < right)
                painter->drawLine(QLineF(px, bottom, px, top));
        }
    }

    GraphView *view_;
    bool border_;
};

GraphView::GraphView(const CurveChart &model, QWidget *parent) : QCustomPlot(parent), model_(model)
{
    setObjectName("Chart1");
    setLocale(QLocale::c());
    setBackground(Qt::white);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phFastPolylines, true);
    setCursor(Qt::CrossCursor);
    plotLayout()->insertRow(0);
    title_ = new QCPTextElement(this, QString(), QFont(font().family(), 10));
    plotLayout()->addElement(0, 0, title_);
    yAxis2->setVisible(true);
    for (QCPAxis *a : {xAxis, yAxis, yAxis2}) {
        a->setBasePen(QPen(Qt::black, 1));
        a->setLabelPadding(2);
    }
    for (QCPAxis *a : {yAxis, yAxis2}) {
        auto ticker = QSharedPointer<FormattedTicker>::create();
        ticker->label = a == yAxis ? &left_label : &right_label;
        ticker->step = a == yAxis ? &left_step : nullptr;
        a->setTicker(ticker);
    }
    yAxis->setPadding(4);

    addLayer("bands", layer("grid"), QCustomPlot::limBelow);
    decorations_ = new GraphDecorations(this, "bands", false);
    new GraphDecorations(this, "overlay", true);
    // Every change replots the whole chart (a refresh of the reduced curves
    // is cheap), so the overlay needs no paint buffer of its own: one
    // window-sized buffer instead of two, the same pixels.
    layer("overlay")->setMode(QCPLayer::lmLogical);

    for (int n = 1; n <= 20; ++n) {
        const SeriesRole &role = series_role(n);
        auto *curve = new QCPCurve(xAxis, role.axis == SeriesAxis::left ? yAxis : yAxis2);
        curve->setName(QStringLiteral("Series%1").arg(n));
        curve->setPen(QPen(colour_of(role.colour), 1));
        if (role.points) {
            curve->setLineStyle(QCPCurve::lsNone);
            curve->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, colour_of(role.colour),
                                                   colour_of(role.colour), 6));
        }
        curve->setSelectable(QCP::stNone);
        views_[size_t(n - 1)].curve = curve;
    }
    // One timer for the coalesced refresh: a single-shot per request would
    // create and delete a timer object many times a second.
    refresh_timer_ = new QTimer(this);
    refresh_timer_->setSingleShot(true);
    connect(refresh_timer_, &QTimer::timeout, this, [this] {
        if (refresh_pending_)
            refresh();
    });
    setSelectionRectMode(QCP::srmCustom);
    connect(selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect &rect, QMouseEvent *) {
        // Dragging towards the upper left undoes the zoom, as operators know
        // it from the station's chart; any other drag zooms into the band.
        if (rect.width() < 4 || rect.height() < 4)
            return;
        const QPoint end = press_pos_ == rect.topLeft() ? rect.bottomRight() : rect.topLeft();
        if (end.x() < press_pos_.x()) {
            undo_zoom();
            return;
        }
        zoom_to(xAxis->pixelToCoord(rect.left()), xAxis->pixelToCoord(rect.right()),
                yAxis->pixelToCoord(rect.bottom()), yAxis->pixelToCoord(rect.top()));
        yAxis2->setRange(yAxis2->pixelToCoord(rect.bottom()), yAxis2->pixelToCoord(rect.top()));
        refresh();
    });
}

void GraphView::set_series_visible(int n, bool visible)
{
    views_.at(size_t(n - 1)).curve->setVisible(visible);
}

bool GraphView::series_visible(int n) const { return views_.at(size_t(n - 1)).curve->visible(); }

void GraphView::set_title(const QString &title) { title_->setText(title); }
QString GraphView::title() const { return title_->text(); }

void GraphView::set_bands(const Bands &bands)
{
    bands_ = bands;
}

void GraphView::set_border_visible(bool visible) { border_visible_ = visible; }

void GraphView::zoom_to(double x0, double x1, double y0, double y1)
{
    zoomed_ = true;
    xAxis->setRange(std::min(x0, x1), std::max(x0, x1));
    yAxis->setRange(std::min(y0, y1), std::max(y0, y1));
    emit zoom_changed();
}

void GraphView::undo_zoom()
{
    zoomed_ = false;
    emit zoom_changed();
    refresh();
}

int GraphView::drawn_points(int n) const { return int(views_.at(size_t(n - 1)).curve->dataCount()); }

void GraphView::update_ranges()
{
    if (zoomed_)
        return;
    struct Extremes {
        bool any = false;
        double lo = 0, hi = 0;
        void take(double a, double b)
        {
            lo = any ? std::min(lo, a) : a;
            hi = any ? std::max(hi, b) : b;
            any = true;
        }
    } left, right, bottom;
    for (int n = 1; n <= 20; ++n) {
        const ChartSeries &s = model_.series(n);
        if (s.empty() || !series_visible(n))
            continue;
        bottom.take(s.min_x(), s.max_x());
        if (n <= 4)
            left.take(s.min_y(), s.max_y());
        else if (n <= 16)
            right.take(s.min_y(), s.max_y());
    }
    const auto apply = [](QCPAxis *axis, AxisRange r) {
        // An axis needs some extent; an empty or flat chart shows 0..1.
        if (!(r.max > r.min))
            r = {r.min, r.min + 1};
        axis->setRange(r.min, r.max);
    };
    apply(yAxis, automatic_axis_range(left.any, left.lo, left.hi));
    apply(yAxis2, automatic_axis_range(right.any, right.lo, right.hi));
    apply(xAxis, bottom.any ? AxisRange{bottom.lo, bottom.hi} : AxisRange{0, 0});
}

void GraphView::update_series_data(int n)
{
    SeriesView &v = views_[size_t(n - 1)];
    const ChartSeries &s = model_.series(n);
    const int columns = std::max(1, axisRect()->width());
    if (v.revision == s.revision() && v.x_range == xAxis->range() && v.columns == columns)
        return;
    v.revision = s.revision();
    v.x_range = xAxis->range();
    v.columns = columns;
    v.running.follow(s);
    // The kept reduction serves while its buckets are no wider than a pixel
    // column; a view zoomed in further reduces the original points.
    const double column_width = (v.x_range.upper - v.x_range.lower) / columns;
    if (v.running.bucket_width() <= column_width)
        decimate_by_column(v.running.points(), v.x_range.lower, v.x_range.upper, columns, v.reduced);
    else
        decimate_by_column(s.xs().data(), s.ys().data(), s.count(), v.x_range.lower, v.x_range.upper, columns,
                           v.reduced);
    QVector<QCPCurveData> points;
    points.reserve(qsizetype(v.reduced.size()));
    double t = 0;
    for (const DecimatedPoint &p : v.reduced)
        points.append(QCPCurveData(t++, p.x, p.y));
    v.curve->data()->set(points, true);
}

void GraphView::refresh()
{
    refresh_pending_ = false;
    refresh_timer_->stop();
    last_refresh_.start();
    if (before_refresh)
        before_refresh();
    // The right axis stands only beside an overlay (speed, power, external
    // channel) that is switched on.
    bool overlay = false;
    for (int n = 5; n <= 16; ++n)
        overlay = overlay || series_visible(n);
    yAxis2->setVisible(overlay);
    update_ranges();
    for (int n = 1; n <= 20; ++n)
        if (series_visible(n))
            update_series_data(n);
    // While the window is being shown (not on the screen yet) the start-up
    // steps refresh several times; one paint in the event loop serves them
    // all. The same while it closes.
    const QWindow *screen_window = window()->windowHandle();
    const bool showing = isVisible() && screen_window && !screen_window->isExposed();
    replot(showing || window_closing_ ? QCustomPlot::rpQueuedReplot : QCustomPlot::rpImmediateRefresh);
}

void GraphView::schedule_refresh()
{
    if (refresh_pending_)
        return;
    refresh_pending_ = true;
    // Samples arrive every tick; about 30 paints a second keep the curve
    // moving without spending the window thread on repaints.
    constexpr qint64 min_interval_ms = 33;
    const qint64 since = last_refresh_.isValid() ? last_refresh_.elapsed() : min_interval_ms;
    refresh_timer_->start(int(std::max<qint64>(0, min_interval_ms - since)));
}

std::optional<std::pair<int, int>> GraphView::point_at(const QPointF &pos) const
{
    constexpr double reach = 6; // pixels
    std::optional<std::pair<int, int>> best;
    double best_d2 = reach * reach;
    for (int n = 1; n <= 4; ++n) {
        if (!series_visible(n))
            continue;
        const ChartSeries &s = model_.series(n);
        const QCPAxis *xa = xAxis, *ya = yAxis;
        for (size_t i = 0; i < s.count(); ++i) {
            const double dx = xa->coordToPixel(s.x(i)) - pos.x();
            if (dx * dx > best_d2)
                continue;
            const double dy = ya->coordToPixel(s.y(i)) - pos.y();
            const double d2 = dx * dx + dy * dy;
            if (d2 <= best_d2) {
                best_d2 = d2;
                best = std::make_pair(n, int(i));
            }
        }
    }
    return best;
}

void GraphView::mousePressEvent(QMouseEvent *event)
{
    press_pos_ = event->pos();
    pressed_ = true;
    QCustomPlot::mousePressEvent(event);
}

void GraphView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed_ && (event->pos() - press_pos_).manhattanLength() < 4;
    pressed_ = false;
    QCustomPlot::mouseReleaseEvent(event);
    if (click && event->button() == Qt::LeftButton) {
        if (const auto hit = point_at(event->position()))
            emit series_clicked(hit->first, hit->second);
    }
}

void GraphView::resizeEvent(QResizeEvent *)
{
    // The plot's own resize handling repaints at once, at every step of a
    // layout (many while the window is set up); the coalesced refresh
    // repaints once for all of them.
    setViewport(rect());
    schedule_refresh();
}
