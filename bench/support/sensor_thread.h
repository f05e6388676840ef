#pragma once

// The simulated sensor on a thread of its own, beside the station on the
// bench's main thread: its CPU time can be taken out of the station's.
#include "sensor_sim.h"
#include "sim_frames.h"

#include <QObject>
#include <QThread>

#include <ctime>
#include <memory>
#include <utility>
#include <vector>

class SensorThread {
public:
    SensorThread()
    {
        thread_.start();
        context_.moveToThread(&thread_);
    }
    ~SensorThread()
    {
        in_thread([this] { sim_.reset(); });
        thread_.quit();
        thread_.wait();
    }
    // `history_limit` bounds the frames the sim keeps: it lives in the
    // bench's process, so a long run that measures memory keeps it short and
    // counts with tally_of.
    bool start(QString *error, qsizetype history_limit = sensor_sim::SimOptions{}.history_limit)
    {
        bool ok = false;
        in_thread([&] {
            sensor_sim::SimOptions o;
            o.pty = true;
            o.history_limit = history_limit;
            sim_ = std::make_unique<sensor_sim::SensorSim>(o);
            QObject::connect(sim_.get(), &sensor_sim::SensorSim::frame_received, &context_,
                             [this](const QByteArray &frame) {
                                 for (auto &[command, count] : tallies_)
                                     if (frame.startsWith(sensor_sim::STX) && frame.mid(1).startsWith(command))
                                         ++count;
                             });
            ok = sim_->start(error);
        });
        return ok;
    }
    QString pty_path()
    {
        QString path;
        in_thread([&] { path = sim_->pty_path(); });
        return path;
    }
    void tighten(const sensor_sim::TighteningPlan &plan)
    {
        in_thread([&] { sim_->tighten(plan); });
    }
    // CPU time the sensor's thread has used, in seconds.
    double cpu_seconds_used()
    {
        double s = 0;
        in_thread([&] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            s = double(t.tv_sec) + double(t.tv_nsec) / 1e9;
        });
        return s;
    }
    // Commands of `command` the sensor has answered.
    int count_of(const QByteArray &command)
    {
        int n = 0;
        in_thread([&] { n = sim_->count_of(command); });
        return n;
    }

    // Counts the frames of `command` from now on, however short the history.
    void start_tally(const QByteArray &command)
    {
        in_thread([&] { tallies_.emplace_back(command, 0); });
    }
    // Frames of `command` since start_tally.
    qint64 tally_of(const QByteArray &command)
    {
        qint64 n = 0;
        in_thread([&] {
            for (const auto &[c, count] : tallies_)
                if (c == command)
                    n = count;
        });
        return n;
    }

private:
    template <class F>
    void in_thread(F f)
    {
        QMetaObject::invokeMethod(&context_, f, Qt::BlockingQueuedConnection);
    }
    QThread thread_;
    QObject context_;
    std::unique_ptr<sensor_sim::SensorSim> sim_;
    std::vector<std::pair<QByteArray, qint64>> tallies_; // on the sim's thread
};

